/*
 * Works in two phases: a scan sorts leftover staged names into items to put back and folders to
 * remove, and only then do the renames and removals run, so the directory is not changed while it
 * is being iterated. Staged files are left to a last pass in the platform layer, which asks a
 * callback about names. If the scan stops on an error, what it has gathered so far is still
 * settled.
 */
#include "services/filesystem/staged_settle.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/staged_name.h"
#include "platform/file_ops.h"
#include "platform/staged_file.h"
#include "platform/trash.h"

namespace quorex::services {

namespace fs = std::filesystem;

namespace {

// What earlier versions named a file being copied: ".quorex-copy-" + a UUID.
constexpr std::string_view kEarlierCopyPrefix = ".quorex-copy-";
constexpr std::size_t kUuidLength = 36;

bool is_earlier_copy(std::string_view name) {
  // The prefix has 13 characters, so the whole name must have 13 + 36 = 49.
  return name.size() == kEarlierCopyPrefix.size() + kUuidLength && name.starts_with(kEarlierCopyPrefix);
}

// lstat looks at the name itself, so a dangling link still counts as taking it.
bool exists_itself(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool is_folder_itself(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void settle_staged_names(const fs::path& folder) {
  std::vector<fs::path> set_aside, removed_folders;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    auto staged = parse_staged_name(path.filename().native());
    // A target name holding a slash would point outside this folder's own entries, so such names
    // are passed over.
    if (!staged || staged->target_name.find('/') != std::string::npos || is_live_staged(path)) continue;
    const auto settling = staged_settling(staged->kind);
    if (settling == StagedSettling::put_back) {
      set_aside.push_back(path);
    } else if (settling == StagedSettling::remove && is_folder_itself(path)) {
      removed_folders.push_back(path);
    }
  }
  for (const fs::path& path : set_aside) {
    const fs::path target = folder / parse_staged_name(path.filename().native())->target_name;
    // The check only picks the branch; the target may still appear after it, which is why the
    // rename must be one that does not replace.
    if (!exists_itself(target)) {
      (void)platform::rename_no_replace(path, target);
    } else {
      (void)platform::move_to_trash_as(path, target);
    }
  }
  for (const fs::path& path : removed_folders) {
    std::error_code ignored;
    fs::remove_all(path, ignored);  // never follows links
  }
  // Files: a live writer's staged file is held under its lock.
  platform::remove_stale_staged_files(folder, [&folder](std::string_view name) {
    if (is_earlier_copy(name)) return true;
    auto staged = parse_staged_name(name);
    return staged && staged->target_name.find('/') == std::string::npos &&
           staged_settling(staged->kind) == StagedSettling::remove && !is_live_staged(folder / std::string(name));
  });
  if (!set_aside.empty() || !removed_folders.empty()) (void)platform::sync_path(folder);
}

}  // namespace quorex::services
