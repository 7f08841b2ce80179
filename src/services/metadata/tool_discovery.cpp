/*
 * Decides which copy of a helper program to use by running candidates with their version argument
 * and taking the first that exits with code 0. Sidecar names in the program folder and then the
 * development folder come before the search path, where just the first executable of the right
 * name is tried. The remembered variants put a cache in front of the two finders, guarded by a
 * mutex, so that a repeated lookup costs one stat instead of a process start. The ffprobe lookup
 * has no such cache and also tries the folder of the ffmpeg handed to it.
 */
#include "services/metadata/tool_discovery.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "core/utf8.h"
#include "platform/known_folders.h"
#include "platform/run_program.h"

namespace quorex::metadata {

namespace {

// Identifies a file's state by its modification time in nanoseconds and its size: 2 s and 5 ns
// give 2'000'000'005. Since stat follows symbolic links, replacing a link's target changes the
// stamp too. A file that can't be examined has no stamp.
std::optional<std::pair<std::int64_t, std::int64_t>> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair<std::int64_t, std::int64_t>(info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec,
                                               info.st_size);
}

// A tool as discovery finds it, kept while the search's folders and the file found stay the
// same. Not finding it costs only a look at each folder, so only a found one is kept. One search
// runs at a time: the callers that come while it runs (a screen of thumbnails asks at once) take
// its answer instead of each starting the tool's version probe.
class RememberedTool {
 public:
  using Finder = std::optional<std::filesystem::path> (*)(const ToolSearch&);
  explicit RememberedTool(Finder finder) : finder_(finder) {}

  std::optional<std::filesystem::path> find(const ToolSearch& search) {
    // The NUL between the parts keeps different searches apart, as a path can't contain one: "/a"
    // with "/b" doesn't read like "/a/b" with nothing. The version limit is not in the key, so
    // searches that differ only in it share an answer.
    const std::string key = search.search_path + '\0' + (search.program_dir ? search.program_dir->string() : "") +
                            '\0' + (search.dev_dir ? search.dev_dir->string() : "");
    std::unique_lock lock(mutex_);
    if (searching_) {
      // The count tells a search that ended with an answer from one that threw, which leaves it
      // unchanged. After a throw, or when the answer was for another key, the caller goes on still
      // holding the lock, so only one waiter becomes the next searcher and the others wait again.
      const auto seen = searches_;
      searched_.wait(lock, [this] { return !searching_; });
      if (searches_ != seen && last_key_ == key) return last_;
    }
    // A removed file yields no stamp and an updated one a different stamp; both lead to a new
    // search.
    if (memo_ && memo_->search_key == key && file_stamp(memo_->found) == memo_->stamp) return memo_->found;
    // The flag goes up before the lock is released, so a caller arriving during the slow probe
    // waits on the condition instead of starting a second one.
    searching_ = true;
    lock.unlock();
    std::optional<std::filesystem::path> found;
    try {
      found = finder_(search);
    } catch (...) {
      // Without lowering the flag here, the waiters and later callers would block for good. The
      // last answer stays untouched because this search produced none.
      lock.lock();
      searching_ = false;
      searched_.notify_all();
      throw;
    }
    lock.lock();
    searching_ = false;
    ++searches_;
    // Stored apart from the memo because the waiters need the result even when nothing was found,
    // while the memo is then cleared and the next call searches anew.
    last_key_ = key;
    last_ = found;
    if (found) {
      memo_ = Memo{key, *found, file_stamp(*found)};
    } else {
      memo_.reset();
    }
    searched_.notify_all();
    return found;
  }

 private:
  struct Memo {
    std::string search_key;
    std::filesystem::path found;
    std::optional<std::pair<std::int64_t, std::int64_t>> stamp;
  };
  Finder finder_;
  std::mutex mutex_;
  std::condition_variable searched_;
  bool searching_ = false;
  std::uint64_t searches_ = 0;
  std::string last_key_;
  std::optional<std::filesystem::path> last_;
  std::optional<Memo> memo_;
};

}  // namespace

// The static object lives for the whole process and its initialisation is thread-safe. ffmpeg and
// ExifTool have one each, so a search for one doesn't hold up the other.
std::optional<std::filesystem::path> remembered_ffmpeg(const ToolSearch& search) {
  static RememberedTool ffmpeg(&find_ffmpeg);
  return ffmpeg.find(search);
}

std::optional<std::filesystem::path> remembered_exiftool(const ToolSearch& search) {
  static RememberedTool exiftool(&find_exiftool);
  return exiftool.find(search);
}


namespace fs = std::filesystem;

namespace {

// Empty on other architectures, where a sidecar is then looked for under its bare name alone.
constexpr std::string_view kTarget =
#if defined(__x86_64__)
    "x86_64-unknown-linux-gnu";
#elif defined(__aarch64__)
    "aarch64-unknown-linux-gnu";
#else
    "";
#endif

// Links are followed, and one execute bit of owner, group or others is enough, so a true result
// doesn't prove that this process may run the file.
bool is_executable_file(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (status.permissions() & exec) != fs::perms::none;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Text without a newline is taken whole. A blank first line gives nullopt even when more text
// follows.
std::optional<std::string> first_line(std::string_view text) {
  auto line = trim(text.substr(0, text.find('\n')));
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

// If the first executable found doesn't answer, the later folders of the search path are not
// tried.
std::optional<fs::path> answering_on_search_path(const ToolSearch& search, std::string_view tool,
                                                 std::string_view version_arg) {
  auto found = find_on_search_path(search.search_path, tool);
  if (found && probe_version(*found, version_arg, search.version_limit)) return found;
  return std::nullopt;
}

}  // namespace

ToolSearch current_tool_search() {
  ToolSearch search;
  search.program_dir = platform::resource_dir();
  if (const char* path = std::getenv("PATH")) search.search_path = path;
#if !defined(NDEBUG) && defined(QUOREX_SOURCE_DIR)
  search.dev_dir = fs::path(QUOREX_SOURCE_DIR) / "binaries";
#endif
  return search;
}

std::vector<std::string> sidecar_names(std::string_view tool) {
  std::vector<std::string> names;
  if (!kTarget.empty()) names.push_back(std::string(tool) + "-" + std::string(kTarget));
  names.emplace_back(tool);
  return names;
}

std::optional<fs::path> find_on_search_path(std::string_view search_path, std::string_view name) {
  std::size_t start = 0;
  // With "/a:/b" (size 5) the entries start at 0 and 3, then start becomes 6 and the loop ends.
  // The <= lets an empty entry after a trailing colon through, which the folder check below skips.
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    const fs::path folder(search_path.substr(start, end - start));
    if (!folder.empty() && folder.is_absolute()) {
      auto candidate = folder / name;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Success means that the optional is set, not that there is text: a program that prints nothing
// but exits with 0 counts as answering.
std::optional<std::string> probe_version(const fs::path& program, std::string_view version_arg,
                                         std::chrono::milliseconds limit) {
  std::error_code error;
  if (!fs::is_regular_file(program, error)) return std::nullopt;
  platform::RunOptions options;
  options.limit = limit;
  auto run = platform::run_program(program, {std::string(version_arg)}, options);
  if (!run || run->exit_code != 0) return std::nullopt;
  return to_utf8_lossy(run->out);
}

std::optional<fs::path> find_bundled_sidecar(const ToolSearch& search, std::string_view tool,
                                             std::string_view version_arg) {
  // With two folders and two names, up to four version queries can run one after another before
  // the search gives up.
  for (const auto& folder : {search.program_dir, search.dev_dir}) {
    if (!folder) continue;
    for (const auto& name : sidecar_names(tool)) {
      const auto candidate = *folder / name;
      if (probe_version(candidate, version_arg, search.version_limit)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_ffmpeg(const ToolSearch& search) {
  if (auto sidecar = find_bundled_sidecar(search, "ffmpeg", "-version")) return sidecar;
  return answering_on_search_path(search, "ffmpeg", "-version");
}

MediaToolStatus probe_ffprobe_status(const ToolSearch& search, const std::optional<fs::path>& ffmpeg) {
  std::vector<fs::path> candidates;
  for (const auto& folder : {search.program_dir, search.dev_dir}) {
    if (!folder) continue;
    for (const auto& name : sidecar_names("ffprobe")) candidates.push_back(*folder / name);
  }
  // Marks where the bundled candidates end. With both folders set and a known target these are
  // indexes 0 to 3, so a hit at 4 or later is reported as not bundled. Sidecars must therefore be
  // added first.
  const std::size_t sidecars = candidates.size();
  if (ffmpeg && ffmpeg->has_parent_path()) candidates.push_back(ffmpeg->parent_path() / "ffprobe");
  if (auto on_path = find_on_search_path(search.search_path, "ffprobe")) candidates.push_back(*on_path);

  MediaToolStatus status;
  // The first candidate that answers wins. If none does, the status keeps its default values; if
  // the output starts with a blank line, the tool is available but has no version.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto output = probe_version(candidates[i], "-version", search.version_limit);
    if (!output) continue;
    status.available = true;
    status.path = candidates[i].string();
    status.version = first_line(*output);
    status.bundled = i < sidecars;
    break;
  }
  return status;
}

std::optional<fs::path> find_exiftool(const ToolSearch& search) {
  if (auto sidecar = find_bundled_sidecar(search, "exiftool", "-ver")) return sidecar;
  return answering_on_search_path(search, "exiftool", "-ver");
}

}  // namespace quorex::metadata
