#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/file_ops/operation_result.h"

namespace quorex::services {

// The most bytes one imported image may have.
inline constexpr std::size_t kExternalImageMaxBytes = 104'857'600;

// A suggested file name made safe: its last path segment, trimmed, with characters no file
// name may hold replaced by "_", without leading or trailing dots and blanks, "_" before a
// reserved device name, and "dropped-image" when nothing is left.
std::string sanitize_external_image_name(std::optional<std::string_view> suggested);

// Writes `content` into `dest_dir` as a new file under the sanitised name, or the first free
// "<stem> (<n>)<.ext>" when that name is taken; an existing file is never replaced. A failed
// write is a successful answer with `success` false. Fails with "Image is too large to
// import", "Destination directory does not exist" or "Destination is not a directory".
Result<file_ops::FileOperation> save_external_image_bytes(const std::filesystem::path& dest_dir,
                                                          std::optional<std::string_view> suggested_name,
                                                          std::string_view content, std::string source);

struct ImageDownloadLimits {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds stall_timeout{30'000};  // no byte arriving for this long ends it
  long max_redirects = 5;
  std::size_t max_bytes = kExternalImageMaxBytes;
  std::string too_large = "Image is too large to import";
  std::string wrong_scheme = "Only HTTP and HTTPS image URLs can be imported";
};

// The bound of a note's remote image the person chose to load.
inline constexpr std::size_t kRemoteImageMaxBytes = 26'214'400;

// The limits of a note's remote image: the import's, with a smaller size cap.
ImageDownloadLimits remote_image_limits();

struct FetchedImage {
  std::string bytes;
  std::optional<std::string> content_type;  // its "image/…" type, when the server named one
};

// Fetches an http or https address whose answer is an image (an image type, or none named),
// within `limits`; the refusals are the import's.
Result<FetchedImage> fetch_external_image(const std::string& url, const ImageDownloadLimits& limits);

// Fetches an http or https image and imports it into `dest_dir`, named by `suggested_name`,
// the URL's last segment, the content type, or "dropped-image". The body streams with the
// import's size cap, with or without a Content-Length.
Result<file_ops::FileOperation> download_external_image(const std::filesystem::path& dest_dir, std::string url,
                                                        std::optional<std::string> suggested_name,
                                                        const ImageDownloadLimits& limits = {});

}  // namespace quorex::services
