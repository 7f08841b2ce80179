#pragma once

// Whole-file replacement through a synced temporary sibling, and the per-target lock that
// orders a revision check with the write that follows it.

#include <optional>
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

// Content already written to a temporary sibling of its target (see `temporary_sibling`).
struct StagedContent {
  std::string temp_path;
  std::string revision;                   // of the bytes staged
  std::optional<ReplaceFailure> failure;  // Create or Write: the staging did not complete
};

// ".<name>.quorex-autosave-<uuid>.tmp" beside the file a write to `path` lands on; nothing
// when `path` has no parent or no usable name.
std::optional<std::string> temporary_sibling(const std::string& path);

// Finishes what `replace_file_contents` does after the bytes are written: gives the staged
// file the mode of the file it replaces, syncs it, moves it over that file and syncs the
// folder. Fails as `replace_file_contents` would have, path steps first; the temporary file
// is removed on failure.
Result<void, ReplaceFailure> move_into_place(const std::string& path, const StagedContent& staged);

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
Result<std::string> write_file_atomically(const std::string& path, const StagedContent& staged);

}  // namespace quorex::services
