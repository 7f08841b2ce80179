#pragma once

// The header and text chunks of a PNG file, read through libpng up to the image data.

#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// tEXt, then zTXt, then iTXt chunks keyed by their keywords (a later one replaces an earlier),
// then "Width", "Height", "BitDepth" and "ColorType" from the header. Fails with
// "Failed to open PNG file <path>: <reason>" or "Failed to read PNG info from <path>: <reason>".
// Only the chunks before the image data are read, each text chunk up to 8 MiB.
Result<MetadataMap> read_png_summary(const std::filesystem::path& path);

// The same from a PNG file's bytes (those before its image data suffice). A chunk that claims
// more bytes than follow it is refused before anything is allocated for it. Fails with the
// reason alone.
Result<MetadataMap> read_png_summary_bytes(std::string_view bytes);

}  // namespace quorex::metadata
