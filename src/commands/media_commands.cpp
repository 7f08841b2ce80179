/*
 * Serves thumbnails out of the artifact cache and edits images on disk. Thumbnail commands first
 * fetch the cache from the app state and fail when it is not active; the edit commands work on
 * file paths and need no cache. Batch image thumbnails are split into groups that run on the bulk
 * lane and share one answer list, under a limit counted across all calls. Two commands take their
 * arguments from request headers and their image from the raw body.
 */
#include "commands/media_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "artifact_cache/artifact_cache.h"
#include "commands/raw_body.h"
#include "core/io_error.h"
#include "core/read_file.h"
#include "services/filesystem/path_argument.h"
#include "services/files/path_argument.h"
#include "services/media/app_icon.h"
#include "services/media/audio_tags.h"
#include "services/media/dds_preview.h"
#include "services/media/ffmpeg_pool.h"
#include "services/media/image_codec.h"
#include "services/media/image_edit.h"
#include "services/media/image_thumbnail.h"
#include "services/media/pdf_thumbnail.h"
#include "services/media/thumbnail_cache.h"
#include "services/metadata/tool_discovery.h"
#include "services/preferences/config_store.h"

namespace quorex::commands {
namespace fs = std::filesystem;
using artifact_cache::ArtifactCache;

namespace {

// Shared ownership keeps the cache alive for work that outlasts the command, such as the posted
// thumbnail groups.
Result<std::shared_ptr<ArtifactCache>> cache_of(shell::App& app) {
  auto cache = app.state<ArtifactCache>();
  if (!cache) return fail(std::string(artifact_cache::kArtifactCacheNotActive));
  return cache;
}

// The thumbnail's bytes for the page, when small enough to travel in the answer.
std::optional<std::string> thumbnail_picture(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // A failed size query, an oversized file and a failed read all give no picture rather than an
  // error; the caller still has the thumbnail's path to answer with.
  if (error || size > kThumbnailPictureLimit) return std::nullopt;
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  return media::encode_base64(*bytes);
}

}  // namespace

std::optional<fs::path> find_ffmpeg_for_thumbnails() {
  return metadata::remembered_ffmpeg(metadata::current_tool_search());
}

std::optional<fs::path> find_exiftool_for_media() {
  return metadata::remembered_exiftool(metadata::current_tool_search());
}

// Passes no tool paths, unlike the generating command. An empty optional is a success that carries
// no thumbnail.
Result<std::optional<std::string>> lookup_image_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  return media::lookup_image_thumbnail(*cache, path, size, format, quality);
}

Result<std::optional<std::string>> lookup_video_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  return media::lookup_video_thumbnail(*cache, path, size, format, quality);
}

Result<std::string> generate_image_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                                 std::uint32_t size, std::string format, std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  // ExifTool serves only camera RAW files, so only they pay for finding it.
  const bool raw = media::is_camera_raw_extension(media::lower_extension(path));
  // Either tool may be absent here; the service receives the empty optional and the command does
  // not refuse by itself.
  return media::image_thumbnail(*cache, path, size, format, quality, find_ffmpeg_for_thumbnails(),
                                raw ? find_exiftool_for_media() : std::nullopt);
}

// Calls done with one answer per request, in request order, or with a single error for the whole
// call. Refusals and calls with nothing to start invoke it on the calling thread; otherwise the
// last group to finish invokes it from the bulk lane, so done must be fit to run on either.
void get_image_thumbnails(std::reference_wrapper<shell::App> app, std::vector<ImageThumbnailRequest> requests,
                          std::function<void(Result<std::vector<ImageThumbnailAnswer>>)> done) {
  // Both whole-call refusals come before the shared counter is raised, so they have nothing to
  // give back.
  if (requests.size() > kStartedThumbnailsPerCall) {
    return done(fail(fmt::format("Too many thumbnail requests: {} (at most {})", requests.size(), kStartedThumbnailsPerCall)));
  }
  auto cache = cache_of(app);
  if (!cache) return done(fail(std::move(cache).error()));
  // Shared by all calls in the process: it counts thumbnails accepted but not yet finished, so
  // several callers together stay within the limit.
  static std::atomic<std::size_t> under_way{0};
  std::size_t taken = 0;
  while (taken < requests.size() && under_way.fetch_add(1) < kStartedThumbnailsWaiting) ++taken;
  // The attempt that met the limit also raised the counter, so it is taken back. With a limit of
  // 10 and 8 under way, five requests see 8, 9 and 10: two are taken, the third add is undone and
  // the counter rests at 10. When every request was taken there was no failed add.
  if (taken < requests.size()) under_way.fetch_sub(1);
  // Each group writes its own answers; the last group to end hands them all over.
  struct Call {
    std::vector<ImageThumbnailAnswer> answers;
    std::atomic<std::size_t> groups_left{0};
    std::function<void(Result<std::vector<ImageThumbnailAnswer>>)> done;
  };
  auto call = std::make_shared<Call>();
  // Sized once up front, so groups can write to their own elements at the same time without a lock
  // and without the vector moving.
  call->answers.resize(requests.size());
  // Requests past the limit are answered with an error of their own and are not queued; those
  // already taken still go ahead.
  for (std::size_t i = taken; i < requests.size(); ++i) call->answers[i].error = "Too many thumbnails under way";
  call->done = std::move(done);
  const std::size_t per_run = media::thumbnails_per_ffmpeg_run(taken, media::ThumbnailGenerationGate::passes(),
                                                                media::ffmpeg_pool().waiting());
  // Rounds up so a partial group counts: 10 taken at 4 per run gives (10 + 3) / 4 = 3 groups,
  // starting at 0, 4 and 8, the last holding 2. The division relies on per_run being at least 1,
  // even when taken is 0.
  const std::size_t groups = (taken + per_run - 1) / per_run;
  // Nothing was taken, so no group would ever call done. The answers are either empty or all
  // refusals.
  if (groups == 0) return call->done(std::move(call->answers));
  // Must be set before the first post: a group may finish while later ones are still being posted,
  // and the count has to include them already.
  call->groups_left = groups;
  for (std::size_t first = 0; first < taken; first += per_run) {
    std::vector<media::ImageThumbnailRequest> run;
    for (std::size_t i = first; i < std::min(taken, first + per_run); ++i) {
      // The strings are moved out, so requests must not be read for these indexes afterwards; each
      // one belongs to exactly one group.
      auto& r = requests[i];
      run.push_back({std::move(r.path), r.size, std::move(r.format), r.quality});
    }
    // The group owns all it uses: its own requests, plus shared hold of the cache and the call,
    // because this function may return before it runs.
    app.get().lanes().post(shell::Lane::Bulk, [cache = *cache, call, first, run = std::move(run)] {
      // One RAW file is enough to look up ExifTool for the whole group; a group without any skips
      // the search.
      const bool raw = std::ranges::any_of(run, [](const auto& r) {
        return media::is_camera_raw_extension(media::lower_extension(r.path));
      });
      auto made = media::image_thumbnails(*cache, run, find_ffmpeg_for_thumbnails(),
                                          raw ? find_exiftool_for_media() : std::nullopt);
      // Gives back the places of the whole group, failed thumbnails included, before the answers
      // go out, so a caller that asks again from done finds them free.
      under_way.fetch_sub(run.size());
      for (std::size_t i = 0; i < made.size(); ++i) {
        // Maps the place in the group to the place in the call: with first at 4, the group's
        // second result goes to answers[5].
        auto& answer = call->answers[first + i];
        if (made[i]) {
          // The picture is read before the path is moved away on the next line. A missing picture
          // leaves the answer successful with its path alone.
          answer.picture = thumbnail_picture(*made[i]);
          answer.path = std::move(*made[i]);
        } else {
          answer.error = std::move(made[i]).error();
        }
      }
      // fetch_sub returns the value before the subtraction, so with three groups they see 3, 2 and
      // 1, and only the one that sees 1 answers. The atomic step also makes the other groups'
      // writes visible to it before the answers are moved.
      if (call->groups_left.fetch_sub(1) == 1) call->done(std::move(call->answers));
    });
  }
}

Result<std::string> generate_video_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                                 std::uint32_t size, std::string format, std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  const auto ffmpeg = find_ffmpeg_for_thumbnails();
  // Video has no way on without FFmpeg, unlike the image command, so its absence is refused here
  // and the path is dereferenced only afterwards.
  if (!ffmpeg) return fail("FFmpeg is not available. Please download it from Settings.");
  return media::video_thumbnail(*cache, path, size, format, quality, *ffmpeg);
}

Result<std::optional<std::string>> try_resolve_pdf_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                                 std::string path, std::uint32_t size,
                                                                 std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  return media::lookup_pdf_thumbnail(*cache, path, size, quality);
}

// Reads all headers before taking the body, so a missing or malformed one ends the command with
// the body untouched.
Result<std::string> save_pdf_thumbnail_cmd(std::reference_wrapper<const shell::CommandRequest> request) {
  const auto& headers = request.get().headers;
  const auto path = QX_TRY(read_path_header(headers));
  const auto size = QX_TRY(read_header_u32(headers, kSizeHeader));
  const auto quality = QX_TRY(read_header_u8(headers, kQualityHeader));
  const auto body = QX_TRY(take_raw_request_body(request.get()));
  // The thumbnail service is given bytes, so a body that was spooled to a file is refused.
  if (body.spooled) return fail("PDF thumbnail bytes must come in memory");
  auto cache = QX_TRY(cache_of(*request.get().sender.app));
  return media::resolve_pdf_thumbnail(*cache, path, size, quality, body.bytes);
}

Result<std::string> get_app_icon_cmd(std::reference_wrapper<shell::App> app, std::string path, std::uint32_t size) {
  auto cache = QX_TRY(cache_of(app));
  return media::app_icon_thumbnail(*cache, path, size);
}

Result<media::FolderThumbnailResult> get_folder_thumbnail_cmd(std::reference_wrapper<shell::App> app,
                                                              std::string path, std::uint32_t size,
                                                              std::string format, std::uint8_t quality) {
  auto cache = QX_TRY(cache_of(app));
  return media::folder_thumbnail(*cache, path, size, format, quality, find_ffmpeg_for_thumbnails());
}

Result<std::string> decode_dds_cmd(std::reference_wrapper<shell::App> app, std::string path) {
  auto cache = QX_TRY(cache_of(app));
  return media::dds_preview_thumbnail(*cache, path);
}

// This and the other edits on file paths use no app state, so they work even when no artifact
// cache is active.
Status resize_image_cmd(std::string path, std::uint32_t width, std::uint32_t height, std::string output_path) {
  return media::resize_image_file(path, width, height, output_path);
}

Status crop_image_cmd(std::string path, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                      std::string output_path) {
  return media::crop_image_file(path, x, y, width, height, output_path);
}

Status transform_image_cmd(std::string path, std::vector<media::ImageEditStep> steps,
                           std::optional<media::ImagePatch> patch, std::string output_path, std::string format,
                           std::optional<std::uint8_t> quality) {
  return media::transform_image_file(path, steps, patch, output_path, format, quality);
}

Result<std::string> convert_image_cmd(std::string path, std::string format, std::optional<std::uint8_t> quality,
                                      std::string output_path) {
  return media::convert_image_file(path, format, quality, output_path);
}

Status save_edited_image_cmd(std::string image_data, std::uint32_t width, std::uint32_t height,
                             std::string output_path, std::string format, std::optional<std::uint8_t> quality,
                             std::optional<std::string> source_path) {
  return media::decode_edited_image_data(image_data, width, height, output_path, format, quality, source_path);
}

Status save_edited_image_raw_cmd(std::reference_wrapper<const shell::CommandRequest> request) {
  const auto& headers = request.get().headers;
  const auto output_path = QX_TRY(read_path_header(headers));
  // Tested before the other headers are read, so an unusable path is reported ahead of a missing
  // size or format.
  if (auto reason = services::unusable_path_reason(output_path)) return fail("Failed to save image: " + *reason);
  const auto width = QX_TRY(read_header_u32(headers, kWidthHeader));
  const auto height = QX_TRY(read_header_u32(headers, kHeightHeader));
  const auto format = QX_TRY(read_required_header(headers, kFormatHeader));
  std::optional<std::uint8_t> quality;
  // Quality may be left out here, but a header that is present and malformed is still an error and
  // does not count as absent.
  if (headers.get(kQualityHeader)) quality = QX_TRY(read_header_u8(headers, kQualityHeader));
  std::optional<std::string> source_path;
  // Follows the same rule, and the source path must also pass the test the output path did.
  if (headers.get(kSourcePathHeader)) {
    source_path = QX_TRY(read_path_header(headers, kSourcePathHeader));
    if (auto reason = services::unusable_path_reason(*source_path)) return fail("Failed to save image: " + *reason);
  }
  const auto body = QX_TRY(take_raw_request_body(request.get()));
  // Small and large bodies arrive differently: either the bytes are in memory, or the body was
  // spooled and is saved from its file.
  if (!body.spooled) {
    return media::save_edited_image_bytes(body.bytes, width, height, output_path, format, quality, source_path);
  }
  // Must come before the file is used, since a body whose receipt failed may be incomplete on
  // disk.
  if (const auto& failure = body.spooled->failure()) {
    return fail("Failed to receive the edited image: " + io_error_text(failure->error));
  }
  // body stays in scope until the save returns, so the spooled file's holder outlives the read.
  return media::save_edited_image_file(body.spooled->path(), width, height, output_path, format, quality,
                                       source_path);
}

Status clear_thumbnails_cache_cmd(std::reference_wrapper<shell::App> app) {
  auto cache = QX_TRY(cache_of(app));
  return artifact_cache::reset_artifact_cache(*cache);
}

Status prepare_image_thumbnails_cmd(std::reference_wrapper<shell::App>) {
  const auto config = preferences::load_app_config();
  // Preparation is optional: an unreadable config, disabled thumbnails or no FFmpeg all end in
  // success with nothing prepared.
  if (!config || !config->thumbnails.enabled) return {};
  if (const auto ffmpeg = find_ffmpeg_for_thumbnails()) {
    media::prepare_jpeg_thumbnails(*ffmpeg, config->thumbnails.size, config->thumbnails.quality);
  }
  return {};
}

}  // namespace quorex::commands
