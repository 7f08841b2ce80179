/*
 * Lists the artifacts of a generation with the size and write time that eviction needs. A stack of
 * folders replaces recursion: each listed entry is classified, folders go back on the stack and
 * artifacts into the result. Entries that disappear during the walk are passed over, while other
 * errors end it without a partial list.
 */
#include "artifact_cache/generation_walk.h"

#include <chrono>

#include "artifact_cache/generations.h"

namespace quorex::artifact_cache {
namespace fs = std::filesystem;

namespace {

std::int64_t unix_ms(fs::file_time_type time) {
  const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// The name "a.tmp.1" is left out, but "a.tmp" counts as an artifact because the second dot is
// missing.
bool is_artifact_name(const fs::path& path) {
  const std::string name = path.filename().string();
  return name != kManifestFileName && name.find(".tmp.") == std::string::npos;
}

// A file or folder that a concurrent eviction or sweep removed after it was listed.
bool vanished(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

struct Inspected {
  enum class Kind { Folder, Artifact, Skipped } kind;
  std::uint64_t size_bytes = 0;
  std::int64_t modified_unix_ms = 0;
};

// The entry's own status is taken first, so a link is neither a folder nor a regular file here and
// ends up Skipped.
Result<Inspected, std::error_code> inspect(const fs::directory_entry& entry) {
  std::error_code error;
  const auto status = entry.symlink_status(error);
  if (error) return tl::unexpected(error);
  if (fs::is_directory(status)) return Inspected{Inspected::Kind::Folder};
  if (!fs::is_regular_file(status) || !is_artifact_name(entry.path())) return Inspected{Inspected::Kind::Skipped};
  const auto size = entry.file_size(error);
  if (error) return tl::unexpected(error);
  const auto modified = entry.last_write_time(error);
  if (error) return tl::unexpected(error);
  return Inspected{Inspected::Kind::Artifact, size, unix_ms(modified)};
}

}  // namespace

CacheResult<std::vector<ArtifactEntry>> walk_artifact_generation(const fs::path& dir) {
  std::vector<ArtifactEntry> entries;
  std::vector<fs::path> pending{dir};
  while (!pending.empty()) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A subfolder may disappear between being listed and being opened. The starting folder may
    // not: its absence is reported as a failure.
    if (error && vanished(error) && folder != dir) continue;
    if (error) return io_failure("failed to walk Artifact Cache generation", error);
    // A failed increment turns the iterator into the end iterator, so the loop stops and the check
    // after it reports the error.
    for (; it != fs::directory_iterator(); it.increment(error)) {
      auto found = inspect(*it);
      if (!found && vanished(found.error())) continue;
      if (!found) return io_failure("failed to inspect Artifact Cache entry", found.error());
      if (found->kind == Inspected::Kind::Folder) pending.push_back(it->path());
      if (found->kind == Inspected::Kind::Artifact) {
        entries.push_back({it->path(), found->size_bytes, found->modified_unix_ms});
      }
    }
    if (error) return io_failure("failed to read Artifact Cache entry", error);
  }
  return entries;
}

}  // namespace quorex::artifact_cache
