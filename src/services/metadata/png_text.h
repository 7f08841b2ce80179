#pragma once

// The header and text chunks of a PNG file, read through libpng up to the image data.

#include <filesystem>

#include "core/result.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// tEXt, then zTXt, then iTXt chunks keyed by their keywords (a later one replaces an earlier),
// then "Width", "Height", "BitDepth" and "ColorType" from the header. Fails with
// "Failed to open PNG file <path>: <reason>" or "Failed to read PNG info from <path>: <reason>".
Result<MetadataMap> read_png_summary(const std::filesystem::path& path);

}  // namespace quorex::metadata
