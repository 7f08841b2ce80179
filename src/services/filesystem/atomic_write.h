#pragma once

// Whole-file replacement through a synced temporary sibling, and the per-target lock that
// orders a revision check with the write that follows it.

#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::services {

// Why a replacement failed: the step and the system's error number (0 for the path steps).
struct ReplaceFailure {
  enum class Step { NoParent, InvalidName, Create, Write, Sync, Permissions, Finalize };
  Step step;
  int error = 0;
};

// Writes `bytes` to ".<name>.quorex-autosave-<uuid>.tmp" beside the file `path` names (a
// symbolic link is followed to the file it points at, and stays a link), syncs it, gives it
// the mode of the file it replaces, moves it over that file and syncs the folder. On failure
// the temporary file is removed and the target is left as it was.
Result<void, ReplaceFailure> replace_file_contents(const std::string& path, std::string_view bytes);

// The file a write to `path` lands on: symbolic links of the last component followed.
std::string resolve_write_target(const std::string& path);

// Holds the write lock of the file `path` resolves to for as long as it lives; writers of
// one file, by whatever name, pass one at a time.
class WriteTargetLock {
 public:
  explicit WriteTargetLock(const std::string& path);
  ~WriteTargetLock();
  WriteTargetLock(const WriteTargetLock&) = delete;
  WriteTargetLock& operator=(const WriteTargetLock&) = delete;

  struct Entry;

 private:
  std::string key_;
  Entry* entry_;
};

// "Failed to create autosave temp file: <io error>" and the other atomic-write texts.
std::string atomic_write_message(const std::string& path, const ReplaceFailure& failure);

// Replaces the file whole and answers the revision of `bytes`.
Result<std::string> write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace quorex::services
