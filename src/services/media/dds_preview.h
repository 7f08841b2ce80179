#pragma once

// PNG renditions of DDS textures at their full size, for the image editor.

#include <string>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"

namespace quorex::media {

Result<std::string> dds_preview_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path);

}  // namespace quorex::media
