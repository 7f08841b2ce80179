#pragma once

// JPEG proxies of camera RAW files in the media-proxies namespace: the largest embedded
// preview ExifTool finds, else a frame ffmpeg decodes, turned upright by the file's EXIF
// orientation and made once per path and modification time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"

namespace quorex::media {

inline constexpr std::string_view kRawProxyProvider = "raw-proxy";
inline constexpr std::uint32_t kRawProxyVersion = 2;
inline constexpr std::string_view kRawPreviewUnavailable = "No tooling available to decode RAW preview";
// Embedded previews shorter than this are not pictures worth decoding.
inline constexpr std::size_t kSmallestEmbeddedPreview = 256;
inline constexpr std::uint32_t kSmallestProxyLongSide = 512;
inline constexpr int kOrientedProxyQuality = 88;

// One of the 28 camera RAW extensions, given in lower case.
bool is_camera_raw_extension(std::string_view lower_ext);

struct RawProxyLimits {
  std::chrono::milliseconds exiftool{15'000};  // each preview extraction and the orientation query
  std::chrono::milliseconds ffmpeg{120'000};
};

// The limits every run uses; tests shorten them.
RawProxyLimits& raw_proxy_limits();

// BLAKE3 of path|modified|proxy-v2, the path exactly as given.
std::string raw_proxy_cache_key(std::string_view path, std::int64_t modified);

// The largest of the PreviewImage, JpgFromRaw, OtherImage and ThumbnailImage pictures (the
// earlier tag on a tie), written unchanged to `output`. "No embedded preview found",
// "Embedded preview too small" below 512 pixels, "Failed to spawn exiftool: ",
// "Failed to write embedded preview: ".
Status extract_embedded_raw_preview(const std::filesystem::path& exiftool, const std::filesystem::path& raw,
                                    const std::filesystem::path& output);

// The whole argument list of the ffmpeg decode: only the file protocol, the input as "file:"
// and its absolute path.
std::vector<std::string> ffmpeg_raw_proxy_arguments(const std::filesystem::path& raw,
                                                    const std::filesystem::path& output, bool suppress_autorotate);

// One frame fitted into 4096 × 4096 as JPEG, under the ffmpeg limit.
Status run_ffmpeg_raw_proxy(const std::filesystem::path& ffmpeg, const std::filesystem::path& raw,
                            const std::filesystem::path& output, bool suppress_autorotate);

// Rewrites the proxy turned by the RAW file's orientation (JPEG at quality 88); orientation 1,
// no answer or a failed query leave it untouched.
Status apply_raw_orientation(const std::filesystem::path& exiftool, const std::filesystem::path& raw,
                             const std::filesystem::path& proxy);

// The longer side of a picture file, decoded as its extension says; none when it does not decode.
std::optional<std::uint32_t> decoded_long_side(const std::filesystem::path& path);

// The proxy's path: a cached one at once, else made (one run per key at a time, each in a
// temporary file of its own) and published, the cache then held to its budget.
Result<std::string> get_or_create_raw_proxy(artifact_cache::ArtifactCache& cache, const std::string& path,
                                            const std::optional<std::filesystem::path>& exiftool,
                                            const std::optional<std::filesystem::path>& ffmpeg);

}  // namespace quorex::media
