#pragma once

// Whole-file replacement through a synced staged file in the target's folder, and the
// per-target lock that orders a revision check with the write that follows it.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/staged_file.h"

namespace quorex::services {

// Why a replacement failed: the step and the system's error number (0 for the path steps).
struct ReplaceFailure {
  enum class Step { NoParent, InvalidName, NotRegular, Link, Create, Write, Sync, Permissions, Finalize, Gone };
  Step step;
  int error = 0;
  unsigned file_type = 0;  // NotRegular: the target's S_IFMT bits; 0 for a link loop
};

// Why a NotRegular target is refused: "it is a named pipe, not a regular file" and the like.
std::string not_regular_cause(const ReplaceFailure& failure);

// What a write does with a symbolic link at the path's last name: follows it to the file it
// points at (the person's own saves), or refuses it, so that the name itself is written and
// nothing beyond it (writes for a less-trusted caller, whose target was resolved and checked
// before). A link that appears there after the check is replaced, never followed.
enum class LastLink { Follow, Refuse };

// What a write replaces: whatever is at the path when it lands, or only the file that was there
// when the write began (a revision checked): one renamed or deleted meanwhile stays where it
// went, the write fails as Gone and nothing is left at the path.
enum class Replaces { Whatever, CheckedFile };

// Writes `bytes` to a new file beside the file `path` names (a symbolic link is followed to
// the file it points at, and stays a link), syncs it, gives it the mode of the file it
// replaces, moves it over that file and syncs the folder. A target that exists and is not a
// regular file (a named pipe, a device, a folder, a link loop) is NotRegular and stays as it is. The new file is unnamed until it
// takes its place where the file system allows it, else a staged name of kind "autosave"; the
// staged names a killed writer left in that folder are settled first. On failure the
// target is left as it was and nothing is left beside it.
Result<void, ReplaceFailure> replace_file_contents(const std::string& path, std::string_view bytes,
                                                   LastLink links = LastLink::Follow,
                                                   Replaces replaces = Replaces::Whatever);

// Where the new version of the file a write to `path` lands on is staged: that file's
// folder, its name, and the kind of its staged name ("autosave").
struct StagingPlace {
  std::string folder;
  std::string target_name;
  std::string kind;
};
// Nothing when `path` has no parent or no usable name.
std::optional<StagingPlace> staging_place(const std::string& path);

// Content already written to a staged file in its target's folder (see `staging_place`).
struct StagedContent {
  platform::StagedFile* file = nullptr;
  std::string revision;                   // of the bytes staged
  std::optional<ReplaceFailure> failure;  // Create or Write: the staging did not complete
};

// Finishes what `replace_file_contents` does after the bytes are written: gives the staged
// file the mode of the file it replaces, syncs it, moves it over that file and syncs the
// folder. Fails as `replace_file_contents` would have, path steps first; the staged file is
// removed on failure.
Result<void, ReplaceFailure> move_into_place(const std::string& path, const StagedContent& staged,
                                             LastLink links = LastLink::Follow,
                                             Replaces replaces = Replaces::Whatever);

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
Result<std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                          LastLink links = LastLink::Follow);
Result<std::string> write_file_atomically(const std::string& path, const StagedContent& staged,
                                          LastLink links = LastLink::Follow);

}  // namespace quorex::services
