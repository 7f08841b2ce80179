#pragma once

// The thumbnails namespace of the Artifact Cache: keys, formats, the cache-hit test, the
// encoder, publishing by rename, the gate that bounds heavy generations, and the rule that
// one generation of a key runs at a time.

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "services/media/image_codec.h"

namespace quorex::media {

inline constexpr std::uint32_t kThumbnailLayoutVersion = 1;
inline constexpr std::string_view kImageThumbProvider = "image-thumb";
inline constexpr std::string_view kVideoThumbProvider = "video-thumb";
inline constexpr std::string_view kFolderThumbProvider = "folder-thumb";
inline constexpr std::string_view kPdfThumbProvider = "pdf-thumb";
inline constexpr std::string_view kAppIconProvider = "app-icon";
inline constexpr std::string_view kDdsPreviewProvider = "dds-preview";

// Whole milliseconds since 1970 of a modification time; 0 before 1970.
std::int64_t unix_ms_of(const struct timespec& time);
std::int64_t modified_unix_ms(const struct stat& info);

// path|modified|size|variant|quality|mode, hashed.
std::string thumbnail_cache_key(std::string_view path, std::int64_t modified, std::uint32_t size,
                                std::string_view variant, std::uint8_t quality, std::string_view mode);
// video|fit|path|modified|size|format|quality, hashed.
std::string video_thumbnail_cache_key(std::string_view path, std::int64_t modified, std::uint32_t size,
                                      std::string_view format, std::uint8_t quality);
// app-icon|windows-transparent-trim-v1|canonical path|modified|size, hashed.
std::string app_icon_cache_key(std::string_view canonical_path, std::int64_t modified, std::uint32_t size);

struct ThumbnailFormat {
  std::string_view extension;
  std::string_view mime_type;
  friend bool operator==(const ThumbnailFormat&, const ThumbnailFormat&) = default;
};
// "png" and "webp" in any letter case; everything else is JPEG.
ThumbnailFormat thumbnail_format_from_name(std::string_view name);
bool is_webp_request(std::string_view format);

// The largest thumbnail edge a request may ask for: the interface's largest thumbnail size.
inline constexpr std::uint32_t kMaxThumbnailSize = 512;
// A thumbnail request's size (1 to kMaxThumbnailSize) and format ("jpg", "jpeg", "png" or
// "webp" in any letter case); any other is refused with a message that says what is allowed.
Status check_thumbnail_request(std::uint32_t size, std::string_view format);

// "Failed to create cache dir: <system message>".
Status ensure_thumbnail_dir(const std::filesystem::path& dir);

// The provider folder in the current generation, created; the cache's message on failure.
// The first use of a folder in this run also sweeps its stale temporary files.
Result<std::filesystem::path> thumbnail_dir(artifact_cache::ArtifactCache& cache, std::string_view provider);

// The provider folder as last resolved in this run, without touching the disk after the
// first time; for cache-hit tests, which must stay cheap. Writers use `thumbnail_dir`.
Result<std::filesystem::path> remembered_thumbnail_dir(artifact_cache::ArtifactCache& cache,
                                                       std::string_view provider);

// <stem>.webp then <stem>.jpg for a WebP request, else <stem>.<ext>: the first that exists.
std::optional<std::filesystem::path> find_cached_thumbnail(const std::filesystem::path& dir, std::string_view stem,
                                                           std::string_view format);

// A temporary name of its own beside the target: <stem>.tmp.<unique>.<ext>, so that the
// cache's walk skips it and no other run writes or removes it.
std::filesystem::path unique_temporary_path(const std::filesystem::path& dir, std::string_view stem,
                                            std::string_view extension);

// Every <stem>.tmp.* file in `dir`, left by an earlier run of that key; only for a caller
// that holds the key (see `generate_once`).
void remove_temporaries_of(const std::filesystem::path& dir, std::string_view stem);

// Temporary files older than `age` in `dir`, left by runs that ended early, are removed.
void sweep_stale_temporaries(const std::filesystem::path& dir, std::chrono::seconds age);

// Writes `bytes` to a new file at `path` (`prefix` and the cause on failure), synced to disk
// before it is closed when `sync` is set.
Status write_thumbnail_bytes(const std::filesystem::path& path, std::string_view bytes, std::string_view prefix,
                             bool sync = false);

// Encodes the picture as the format says into `temporary`: JPEG at `quality`, PNG with fast
// compression, lossless WebP ("JPEG encode failed: ", "PNG encode failed: ", "WebP encode failed: ").
Status encode_thumbnail_file(const Image& image, const std::filesystem::path& temporary, std::string_view format,
                             std::uint8_t quality);

// Renames the temporary file onto `target` (`finalize_prefix` and the system's message on
// failure, the temporary file removed), has the cache trimmed to its budget, and answers
// the target's path as text.
Result<std::string> publish_thumbnail(artifact_cache::ArtifactCache& cache, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target, std::string_view finalize_prefix);

// The path as reply text, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

// At most one ffmpeg run or icon render a core (and at least three) at once in the whole process.
class ThumbnailGenerationGate {
 public:
  static int passes();

  class Pass {
   public:
    explicit Pass(ThumbnailGenerationGate& gate) : gate_(&gate) {}
    Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() {
      if (gate_ != nullptr) gate_->release();
    }

   private:
    ThumbnailGenerationGate* gate_;
  };

  Pass acquire();
  int passes_out() const;

 private:
  void release();
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  int out_ = 0;
};

ThumbnailGenerationGate& thumbnail_generation_gate();

// The source must exist ("File does not exist") and be a regular file, links followed
// ("Path is not a file").
Status check_regular_source(const std::string& path);
// The source's modification time in milliseconds ("Failed to stat file: " and the cause).
Result<std::int64_t> source_modified_ms(const std::string& path);

// The one run of a key under way in this process. Its holder finishes it with the result that
// every request waiting for the key then answers; a claim dropped unfinished answers
// "Thumbnail generation ended abnormally".
class GenerationClaim {
 public:
  // The claim of `key`, or the result to come of the run that holds it.
  static std::variant<GenerationClaim, std::shared_future<Result<std::string>>> take(const std::string& key);

  GenerationClaim(GenerationClaim&& other) noexcept;
  GenerationClaim(const GenerationClaim&) = delete;
  GenerationClaim& operator=(const GenerationClaim&) = delete;
  GenerationClaim& operator=(GenerationClaim&&) = delete;
  ~GenerationClaim();

  void finish(Result<std::string> result);

 private:
  explicit GenerationClaim(std::string key) : key_(std::move(key)) {}
  std::string key_;
  std::promise<Result<std::string>> promise_;
  bool open_ = true;
};

// Runs `generate` for `key` unless a run for the same key is under way, in which case it
// waits for that run and answers its result.
Result<std::string> generate_once(const std::string& key, const std::function<Result<std::string>()>& generate);

}  // namespace quorex::media
