#pragma once

// Thumbnails of picture and video files in the thumbnails namespace.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "services/media/raw_proxy.h"

namespace quorex::media {

// A picture fitted into a size × size box: ffmpeg first for JPEG output when it is known,
// else (or when it fails) the DDS decoder or libvips; a camera RAW file is thumbnailed
// through its JPEG proxy. Answers the published file's path.
Result<std::string> image_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path, std::uint32_t size,
                                    const std::string& format, std::uint8_t quality,
                                    const std::optional<std::filesystem::path>& ffmpeg,
                                    const std::optional<std::filesystem::path>& exiftool);

// A video's first frame, by ffmpeg, fitted into the same box.
Result<std::string> video_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path, std::uint32_t size,
                                    const std::string& format, std::uint8_t quality,
                                    const std::filesystem::path& ffmpeg);

// The cache-hit test of the two commands: the source is stat'ed and the key's file looked
// for, nothing more. A missing or unreadable source is an error; no hit is none.
Result<std::optional<std::string>> lookup_image_thumbnail(artifact_cache::ArtifactCache& cache,
                                                          const std::string& path, std::uint32_t size,
                                                          const std::string& format, std::uint8_t quality);
Result<std::optional<std::string>> lookup_video_thumbnail(artifact_cache::ArtifactCache& cache,
                                                          const std::string& path, std::uint32_t size,
                                                          const std::string& format, std::uint8_t quality);

}  // namespace quorex::media
