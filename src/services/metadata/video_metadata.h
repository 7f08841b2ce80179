#pragma once

// Video facts through ffprobe.

#include <filesystem>
#include <memory>
#include <optional>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// Holds the ffprobe path found at start-up; without one every file gives an empty map.
std::unique_ptr<MetadataExtractor> make_video_extractor(std::optional<std::filesystem::path> ffprobe);

}  // namespace quorex::metadata
