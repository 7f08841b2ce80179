#pragma once

// Thumbnails of picture and video files in the thumbnails namespace.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "services/media/raw_proxy.h"

namespace quorex::media {

struct ImageThumbnailRequest {
  std::string path;
  std::uint32_t size = 0;
  std::string format;
  std::uint8_t quality = 0;
};

// A picture fitted into a size × size box: ffmpeg first for JPEG output when it is known,
// else (or when it fails) the DDS decoder or libvips; a camera RAW file is thumbnailed
// through its JPEG proxy. Answers the published file's path.
Result<std::string> image_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path, std::uint32_t size,
                                    const std::string& format, std::uint8_t quality,
                                    const std::optional<std::filesystem::path>& ffmpeg,
                                    const std::optional<std::filesystem::path>& exiftool);

// The thumbnails of several pictures, answered in order, each as `image_thumbnail` makes it;
// the JPEG ones that go to ffmpeg share one run of it (one start of ffmpeg costs more than a
// small picture). A key that another run holds is waited for; when the shared run fails as a
// whole, each of its pictures has a run of its own before the decoders in process.
std::vector<Result<std::string>> image_thumbnails(artifact_cache::ArtifactCache& cache,
                                                  const std::vector<ImageThumbnailRequest>& requests,
                                                  const std::optional<std::filesystem::path>& ffmpeg,
                                                  const std::optional<std::filesystem::path>& exiftool);

// Has the ffmpeg pool keep two processes a generation pass waiting for JPEG thumbnails of `size` and
// `quality`, read at the reduced size of the pool's last pictures of that kind, else of a
// 12-megapixel camera photo.
void prepare_jpeg_thumbnails(const std::filesystem::path& ffmpeg, std::uint32_t size, std::uint8_t quality);

// How many of `count` pictures asked for at once share a run of ffmpeg: at least four, as one
// start of ffmpeg costs about as much as reading a few photos at 1/8 of their size, and enough
// that `count` takes no more runs than there are `passes`; one when `waiting` processes of the
// ffmpeg pool, already started, can take them all.
std::size_t thumbnails_per_ffmpeg_run(std::size_t count, int passes, std::size_t waiting = 0);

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
