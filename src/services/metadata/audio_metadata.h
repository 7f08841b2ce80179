#pragma once

// Audio facts: the tags of an audio file as generic keys.

#include <filesystem>
#include <memory>
#include <optional>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

std::unique_ptr<MetadataExtractor> make_audio_extractor();

}  // namespace quorex::metadata
