#pragma once

// Image facts: EXIF of JPEG, TIFF and WebP, PNG text chunks.

#include <filesystem>
#include <memory>
#include <optional>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

std::unique_ptr<MetadataExtractor> make_image_extractor();

// The extractor's work: PNG header and text chunks, or the EXIF fields of a JPEG, TIFF or WebP
// file under their names and under "Tag_Tag(<context>, <number>)", with the pixel size from the
// decoder where they lack it. Only the PNG branch fails; other files give a map, maybe empty.
Result<MetadataMap> summarize_exif_fields(const std::filesystem::path& path);

}  // namespace quorex::metadata
