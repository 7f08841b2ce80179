#pragma once

// Image facts: EXIF of JPEG, TIFF and WebP, PNG text chunks.

#include <filesystem>
#include <memory>
#include <optional>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

std::unique_ptr<MetadataExtractor> make_image_extractor();

}  // namespace quorex::metadata
