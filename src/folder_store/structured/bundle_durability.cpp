/*
 * Flushes the parent folders of a renamed path with fsync, the destination's first and then the
 * source's when it differs. The test hook is shared state under its own mutex and runs after a
 * folder's flush has succeeded.
 */
#include "folder_store/structured/bundle_durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace quorex::folder_store::structured {

namespace fs = std::filesystem;

namespace {

std::mutex hook_mutex;
std::function<void(const fs::path&)> sync_hook;

StructuredResult<void> sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return io_failure("failed to open folder to flush " + folder.string(), {errno, std::generic_category()});
  }
  const int synced = ::fsync(fd);
  // Copied before close, which may overwrite errno; it has a meaning only when fsync failed.
  const std::error_code error(errno, std::generic_category());
  ::close(fd);
  if (synced != 0) return io_failure("failed to flush folder " + folder.string(), error);
  std::function<void(const fs::path&)> hook;
  {
    // The hook is copied under the lock and called outside it, so a hook may replace itself
    // without a deadlock.
    std::scoped_lock lock(hook_mutex);
    hook = sync_hook;
  }
  if (hook) hook(folder);
  return {};
}

// A bare name such as "bundle" has an empty parent path, which open would reject, so it becomes
// ".".
fs::path parent_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

StructuredResult<void> sync_bundle_parents(const fs::path& from, const fs::path& to) {
  const fs::path first = parent_of(from);
  const fs::path second = parent_of(to);
  QX_TRY_VOID(sync_folder(second));
  if (second != first) QX_TRY_VOID(sync_folder(first));
  return {};
}

void set_bundle_parent_sync_hook(std::function<void(const fs::path& folder)> hook) {
  std::scoped_lock lock(hook_mutex);
  sync_hook = std::move(hook);
}

}  // namespace quorex::folder_store::structured
