/*
 * Holds the shared machinery of the thumbnail cache: key building, folder lookup, temporary files,
 * publishing and the limits on concurrent work. A generator resolves its folder, claims its key
 * through generate_once, writes to a unique temporary path and calls publish_thumbnail, which
 * renames the file into place and trims the cache. The folder memo, the table of running
 * generations and the generation gate are process-wide, and each is guarded by a mutex of its own.
 * Claims and the gate coordinate threads of one process; temporary names also differ between
 * processes.
 */
#include "services/media/thumbnail_cache.h"

#include <algorithm>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>

#include <fmt/format.h>

#include "core/blake3_hash.h"
#include "core/descriptor_name.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "core/write_all.h"

namespace quorex::media {
namespace fs = std::filesystem;
using artifact_cache::ArtifactCache;
using artifact_cache::ArtifactNamespace;

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Taking an unsigned char keeps bytes above 127 non-negative; they are compared unchanged, as
    // just A to Z is folded.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool exists_following_links(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// State shared by the folder lookups; both containers are accessed with `mutex` held. A remembered
// folder counts only while its epoch equals the cache's current one.
struct DirMemo {
  std::mutex mutex;
  std::map<std::string, std::pair<std::uint64_t, fs::path>> resolved;  // provider → (epoch, folder)
  std::set<std::string> swept;                                          // folders swept in this run
};

DirMemo& dir_memo() {
  static DirMemo memo;
  return memo;
}

std::string memo_key(const ArtifactCache& cache, std::string_view provider) {
  // A NUL cannot occur in a path, so the root and the provider cannot run together: "/a" with "bc"
  // stays distinct from "/ab" with "c".
  return cache.root().string() + '\0' + std::string(provider);
}

// Younger temporaries may still be in use by another process, so the sweep leaves them alone.
constexpr auto kStaleTemporaryAge = std::chrono::hours(1);

}  // namespace

// Cuts to whole milliseconds: 12 s and 345,678,901 ns give 12345. Times before 1970 become 0, so
// keys made from them do not tell such times apart.
std::int64_t unix_ms_of(const struct timespec& time) {
  if (time.tv_sec < 0) return 0;
  return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

std::int64_t modified_unix_ms(const struct stat& info) { return unix_ms_of(info.st_mtim); }

// Hashes the fields joined by bars, for example path|12345|256|jpg|80|pdf-p1-fit. A change in one
// of them, or in their order, gives another file name, so existing thumbnails would no longer be
// found. The path passes through name_behind_descriptor first.
std::string thumbnail_cache_key(std::string_view path, std::int64_t modified, std::uint32_t size,
                                std::string_view variant, std::uint8_t quality, std::string_view mode) {
  return blake3_hex(fmt::format("{}|{}|{}|{}|{}|{}", name_behind_descriptor(path), modified, size, variant, quality, mode));
}

std::string video_thumbnail_cache_key(std::string_view path, std::int64_t modified, std::uint32_t size,
                                      std::string_view format, std::uint8_t quality) {
  return blake3_hex(
      fmt::format("video|fit|{}|{}|{}|{}|{}", name_behind_descriptor(path), modified, size, format, quality));
}

// The path is hashed as given, without name_behind_descriptor, so callers must pass the same
// canonical form each time to hit the same icon.
std::string app_icon_cache_key(std::string_view canonical_path, std::int64_t modified, std::uint32_t size) {
  return blake3_hex(fmt::format("app-icon|windows-transparent-trim-v1|{}|{}|{}", canonical_path, modified, size));
}

// An unknown name falls back to JPEG without an error; rejecting it is the task of
// check_thumbnail_request. "jpeg" and "jpg" both end up with the extension jpg, so they share
// files.
ThumbnailFormat thumbnail_format_from_name(std::string_view name) {
  if (equals_ignoring_ascii_case(name, "png")) return {"png", "image/png"};
  if (equals_ignoring_ascii_case(name, "webp")) return {"webp", "image/webp"};
  return {"jpg", "image/jpeg"};
}

bool is_webp_request(std::string_view format) { return equals_ignoring_ascii_case(format, "webp"); }

Status check_thumbnail_request(std::uint32_t size, std::string_view format) {
  if (size == 0 || size > kMaxThumbnailSize) {
    return fail(fmt::format("Thumbnail size must be between 1 and {} pixels, not {}", kMaxThumbnailSize, size));
  }
  for (const std::string_view known : {"jpg", "jpeg", "png", "webp"}) {
    if (equals_ignoring_ascii_case(format, known)) return {};
  }
  return fail("Unknown thumbnail format: it must be jpg, jpeg, png or webp");
}

Status ensure_thumbnail_dir(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return fail("Failed to create cache dir: " + io_error_text(error));
  return {};
}

Result<fs::path> thumbnail_dir(ArtifactCache& cache, std::string_view provider) {
  // Read before the folder is resolved: if the generation changes in between, the memo holds the
  // older epoch and the next lookup resolves again. Read afterwards, it could mark an old folder
  // as current.
  const auto epoch = cache.generation_epoch();
  auto dir = QX_TRY(artifact_cache::artifact_namespace_dir(cache, ArtifactNamespace::Thumbnails, provider,
                                                          kThumbnailLayoutVersion));
  QX_TRY_VOID(ensure_thumbnail_dir(dir));
  bool first_use = false;
  {
    auto& memo = dir_memo();
    std::lock_guard lock(memo.mutex);
    memo.resolved[memo_key(cache, provider)] = {epoch, dir};
    // insert reports true just for the first use of a folder in this process, so the sweep runs
    // once per folder.
    first_use = memo.swept.insert(dir.string()).second;
  }
  // The sweep scans the directory, so it runs after the lock is released and does not hold up
  // other lookups.
  if (first_use) sweep_stale_temporaries(dir, kStaleTemporaryAge);
  return dir;
}

// Skips resolving and creating the folder while the epoch is unchanged. The lock ends before
// thumbnail_dir is called, since that function takes the same non-recursive mutex and would
// deadlock.
Result<fs::path> remembered_thumbnail_dir(ArtifactCache& cache, std::string_view provider) {
  {
    auto& memo = dir_memo();
    std::lock_guard lock(memo.mutex);
    auto found = memo.resolved.find(memo_key(cache, provider));
    if (found != memo.resolved.end() && found->second.first == cache.generation_epoch()) return found->second.second;
  }
  return thumbnail_dir(cache, provider);
}

std::optional<fs::path> find_cached_thumbnail(const fs::path& dir, std::string_view stem, std::string_view format) {
  if (is_webp_request(format)) {
    // A WebP request also accepts a stored JPEG of the same stem, with WebP preferred. Other
    // formats look for their own extension alone.
    for (std::string_view ext : {"webp", "jpg"}) {
      fs::path candidate = dir / fmt::format("{}.{}", stem, ext);
      if (exists_following_links(candidate)) return candidate;
    }
    return std::nullopt;
  }
  fs::path candidate = dir / fmt::format("{}.{}", stem, thumbnail_format_from_name(format).extension);
  if (exists_following_links(candidate)) return candidate;
  return std::nullopt;
}

// The process id separates processes and the atomic counter separates calls within one, as in
// abc.tmp.4242-7.jpg. Both cleanup functions rely on the ".tmp." part.
fs::path unique_temporary_path(const fs::path& dir, std::string_view stem, std::string_view extension) {
  static std::atomic<std::uint64_t> counter{0};
  return dir / fmt::format("{}.tmp.{}-{}.{}", stem, ::getpid(), ++counter, extension);
}

void remove_temporaries_of(const fs::path& dir, std::string_view stem) {
  const std::string prefix = std::string(stem) + ".tmp.";
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    // A separate error code keeps a failed removal from ending the scan, whose loop condition
    // tests `error`.
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

void sweep_stale_temporaries(const fs::path& dir, std::chrono::seconds age) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp.") == std::string::npos) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    const auto written = fs::last_write_time(it->path(), ignored);
    // A file that vanished or was renamed meanwhile gives an error here and is skipped, as is one
    // dated in the future.
    if (ignored || now - written < age) continue;
    fs::remove(it->path(), ignored);
  }
}

// Creates or truncates the file and writes all bytes, putting `prefix` before the cause of a
// failure. A partly written file stays behind on error, so the caller has to remove it. O_NOFOLLOW
// makes the open fail if the last path component is a symbolic link.
Status write_thumbnail_bytes(const fs::path& path, std::string_view bytes, std::string_view prefix, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(std::string(prefix) + io_error_text(errno));
  if (const int saved = write_all(fd, bytes); saved != 0) {
    ::close(fd);
    return fail(std::string(prefix) + io_error_text(saved));
  }
  if (sync && ::fsync(fd) != 0) {
    // errno is saved first because close may overwrite it.
    const int saved = errno;
    ::close(fd);
    return fail(std::string(prefix) + io_error_text(saved));
  }
  // close can report a write error that came late, so its result counts as part of the write.
  if (::close(fd) != 0) return fail(std::string(prefix) + io_error_text(errno));
  return {};
}

// `quality` affects JPEG alone; PNG and WebP are encoded with the other options at their defaults.
Status encode_thumbnail_file(const Image& image, const fs::path& temporary, std::string_view format,
                             std::uint8_t quality) {
  const auto ext = thumbnail_format_from_name(format).extension;
  EncodeOptions options;
  std::string_view prefix = "JPEG encode failed: ";
  if (ext == "png") {
    options.format = EncodeFormat::Png;
    options.fast_png = true;
    prefix = "PNG encode failed: ";
  } else if (ext == "webp") {
    options.format = EncodeFormat::Webp;
    prefix = "WebP encode failed: ";
  } else {
    options.format = EncodeFormat::Jpeg;
    options.jpeg_quality = quality;
  }
  auto bytes = encode_image(image, options);
  if (!bytes) return fail(std::string(prefix) + bytes.error());
  return write_thumbnail_bytes(temporary, *bytes, "Failed to create thumbnail: ");
}

std::string path_text(const fs::path& path) { return to_utf8_lossy(path.native()); }

Result<std::string> publish_thumbnail(ArtifactCache& cache, const fs::path& temporary, const fs::path& target,
                                      std::string_view finalize_prefix) {
  struct stat info {};
  // The size is taken before the rename, after which the temporary name no longer exists. It tells
  // the trim how much was added, or 0 if stat fails.
  const std::uint64_t written = ::stat(temporary.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
  // Renaming within one file system replaces the target in one step, so a reader sees a whole file
  // or none. The result of the trim below is ignored, as the thumbnail is already published.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    return fail(std::string(finalize_prefix) + io_error_text(saved));
  }
  (void)artifact_cache::trim_artifact_cache_to_budget(cache, written);
  return path_text(target);
}

ThumbnailGenerationGate::Pass ThumbnailGenerationGate::acquire() {
  std::unique_lock lock(mutex_);
  // The predicate is tested again after each wake-up, so a spurious one does not let too many
  // callers through.
  freed_.wait(lock, [this] { return out_ < passes(); });
  ++out_;
  return Pass(*this);
}

int ThumbnailGenerationGate::passes_out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

void ThumbnailGenerationGate::release() {
  {
    std::lock_guard lock(mutex_);
    if (out_ > 0) --out_;
  }
  // One returned pass can serve one waiter. The lock is already released, so the woken thread need
  // not wait for it.
  freed_.notify_one();
}

int ThumbnailGenerationGate::passes() {
  // hardware_concurrency may return 0 when the count is unknown; the minimum covers that, so 0 and
  // 2 give 3 passes and 8 gives 8.
  static const int count = std::max(3, static_cast<int>(std::thread::hardware_concurrency()));
  return count;
}

ThumbnailGenerationGate& thumbnail_generation_gate() {
  static ThumbnailGenerationGate gate;
  return gate;
}

Status check_regular_source(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("File does not exist");
  if (!S_ISREG(info.st_mode)) return fail("Path is not a file");
  return {};
}

Result<std::int64_t> source_modified_ms(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Failed to stat file: " + io_error_text(errno));
  return modified_unix_ms(info);
}

namespace {

struct RunningGenerations {
  std::mutex mutex;
  std::map<std::string, std::shared_future<Result<std::string>>> running;
};

RunningGenerations& running_generations() {
  static RunningGenerations generations;
  return generations;
}

}  // namespace

// Lookup and insertion happen under one lock, so one caller per key receives the claim and those
// arriving while it runs receive the shared future.
std::variant<GenerationClaim, std::shared_future<Result<std::string>>> GenerationClaim::take(const std::string& key) {
  auto& generations = running_generations();
  std::lock_guard lock(generations.mutex);
  if (auto found = generations.running.find(key); found != generations.running.end()) return found->second;
  GenerationClaim claim(key);
  generations.running.emplace(key, claim.promise_.get_future().share());
  return claim;
}

// Clearing `open_` in the source keeps its destructor from finishing a generation that now belongs
// to the new object.
GenerationClaim::GenerationClaim(GenerationClaim&& other) noexcept
    : key_(std::move(other.key_)), promise_(std::move(other.promise_)), open_(std::exchange(other.open_, false)) {}

// Covers a generator that throws: waiters receive an error result and the key is freed for another
// attempt.
GenerationClaim::~GenerationClaim() {
  if (open_) finish(fail("Thumbnail generation ended abnormally"));
}

void GenerationClaim::finish(Result<std::string> result) {
  if (!open_) return;
  // Cleared first, so the destructor or a second call does nothing; setting a promise twice would
  // throw.
  open_ = false;
  auto& generations = running_generations();
  std::lock_guard lock(generations.mutex);
  // The result is set and the entry removed under the same lock. A newcomer either joins this run
  // or finds no entry and starts its own, which is why generators check for the target again.
  promise_.set_value(std::move(result));
  generations.running.erase(key_);
}

// The first caller for a key runs `generate` without holding the lock, so other keys proceed in
// parallel; the rest block and get the same result, failures included. Results are not kept
// afterwards, so a later call tries again. `generate` must not call this function with its own
// key, or it would wait for itself.
Result<std::string> generate_once(const std::string& key, const std::function<Result<std::string>()>& generate) {
  auto taken = GenerationClaim::take(key);
  if (auto* running = std::get_if<std::shared_future<Result<std::string>>>(&taken)) return running->get();
  auto& claim = std::get<GenerationClaim>(taken);
  auto result = generate();
  claim.finish(result);
  return result;
}

}  // namespace quorex::media
