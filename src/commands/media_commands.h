#pragma once

// Thumbnails, DDS previews, program icons, image edits and clearing the Artifact Cache.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/files/path_argument.h"
#include "services/media/folder_thumbnail.h"
#include "services/media/image_edit.h"
#include "shell/app.h"
#include "shell/request.h"

namespace quorex::commands {

// ffmpeg as tool discovery finds it; the result is kept while PATH and the file it found stay
// the same, so a miss does not start a version probe each time.
std::optional<std::filesystem::path> find_ffmpeg_for_thumbnails();
// ExifTool, kept the same way.
std::optional<std::filesystem::path> find_exiftool_for_media();

// The cache-hit tests, cheap enough for the command's own task (no pool thread).
Result<std::optional<std::string>> lookup_image_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality);
Result<std::optional<std::string>> lookup_video_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality);
// The generation after a miss, on the blocking pool.
// One thumbnail a tile will ask for.
struct ImageThumbnailRequest {
  std::string path;
  std::uint32_t size = 0;
  std::string format;
  std::uint8_t quality = 0;
};

inline Status check_absolute_paths(const ImageThumbnailRequest& request) { return files::check_absolute_path(request.path); }

template <std::same_as<ImageThumbnailRequest> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ImageThumbnailRequest", json::required("path", &T::path), json::required("size", &T::size),
                         json::required("format", &T::format), json::required("quality", &T::quality));
}

// What one of them came to: the thumbnail's path and its bytes in base64 (so the page draws it
// without a further request; left out past `kThumbnailPictureLimit` or when unreadable), or the
// failure.
struct ImageThumbnailAnswer {
  std::optional<std::string> path;
  std::optional<std::string> picture;
  std::optional<std::string> error;
  friend bool operator==(const ImageThumbnailAnswer&, const ImageThumbnailAnswer&) = default;
};

template <std::same_as<ImageThumbnailAnswer> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ImageThumbnailAnswer", json::optional("path", &T::path),
                         json::optional("picture", &T::picture), json::optional("error", &T::error));
}

inline constexpr std::uintmax_t kThumbnailPictureLimit = 256 * 1024;

// At most this many requests a call, and this many under way at once in all calls.
inline constexpr std::size_t kStartedThumbnailsPerCall = 64;
inline constexpr std::size_t kStartedThumbnailsWaiting = 256;

// Makes the thumbnails of `requests` in the bulk lane, in order, in groups that share one run of
// ffmpeg each (`thumbnails_per_ffmpeg_run`), the groups up to one a core at once, and calls
// `done` with every answer, in the order asked, when the last group has ended: the page keeps
// only a few calls in flight (its browser opens six connections to the core), so one call
// answers a screen of tiles. A request past the bound of those under way is answered
// "Too many thumbnails under way" and left to its tile's own call.
void get_image_thumbnails(std::reference_wrapper<shell::App> app, std::vector<ImageThumbnailRequest> requests,
                          std::function<void(Result<std::vector<ImageThumbnailAnswer>>)> done);

Result<std::string> generate_image_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                                 std::uint32_t size, std::string format, std::uint8_t quality);
Result<std::string> generate_video_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                                 std::uint32_t size, std::string format, std::uint8_t quality);

Result<std::optional<std::string>> try_resolve_pdf_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                                 std::string path, std::uint32_t size,
                                                                 std::uint8_t quality);
// Raw body: the JPEG; headers X-Quorex-Path, X-Quorex-Size, X-Quorex-Quality.
Result<std::string> save_pdf_thumbnail_cmd(std::reference_wrapper<const shell::CommandRequest> request);
Result<std::string> get_app_icon_cmd(std::reference_wrapper<shell::App> app, std::string path, std::uint32_t size);
Result<media::FolderThumbnailResult> get_folder_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality);
Result<std::string> decode_dds_cmd(std::reference_wrapper<shell::App> app, std::string path);

Status resize_image_cmd(std::string path, std::uint32_t width, std::uint32_t height, std::string output_path);
Status crop_image_cmd(std::string path, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                      std::string output_path);
Status transform_image_cmd(std::string path, std::vector<media::ImageEditStep> steps,
                           std::optional<media::ImagePatch> patch, std::string output_path, std::string format,
                           std::optional<std::uint8_t> quality);
Result<std::string> convert_image_cmd(std::string path, std::string format, std::optional<std::uint8_t> quality,
                                      std::string output_path);
// `sourcePath`, when given, names the picture the edit began from: its metadata and bit depth
// are kept.
Status save_edited_image_cmd(std::string image_data, std::uint32_t width, std::uint32_t height,
                             std::string output_path, std::string format, std::optional<std::uint8_t> quality,
                             std::optional<std::string> source_path);
// Its raw form for pictures too large for a JSON call: the PNG bytes as the body (streamed to a
// temporary beside the output), the output path, width, height, format, quality and the
// optional source path (X-Quorex-Source-Path) in headers.
Status save_edited_image_raw_cmd(std::reference_wrapper<const shell::CommandRequest> request);

// Publishes a fresh, empty generation: every namespace is emptied, not only thumbnails.
Status clear_thumbnails_cache_cmd(std::reference_wrapper<shell::App> app);

// A tile view is about to ask for its pictures: with thumbnails on and ffmpeg found, ffmpeg
// processes for JPEG thumbnails of the configured size and quality start now and wait.
Status prepare_image_thumbnails_cmd(std::reference_wrapper<shell::App> app);

}  // namespace quorex::commands
