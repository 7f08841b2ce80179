#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/file_ops.h"
#include "platform/linux/unique_fd.h"

namespace quorex::platform {

// A new file that takes its name only once all its bytes are written, so that a process
// killed at any moment leaves nothing under a final name. It is an unnamed file in its
// folder (O_TMPFILE) where the file system has them, else a hidden name held under an
// advisory lock for as long as the file is ours: a sweep tells a live writer's name from one
// a dead process left (see `remove_stale_staged_files`).
class StagedFile {
 public:
  // A staged file in `folder` for the target named `target_name`; the hidden name, when one is
  // needed, is a staged name of `kind` (see core/staged_name.h). `mode` as for open(2).
  static Result<StagedFile, int> create(const std::filesystem::path& folder, std::string_view target_name,
                                        std::string_view kind, mode_t mode);

  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the file when it never took its place.
  ~StagedFile();

  explicit operator bool() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  // A name that opens the file while it is staged: its hidden name, or its descriptor's
  // entry under /proc/self/fd.
  std::string path() const;

  enum class Replace { no, yes, present };
  // Gives the written file the name `target`, in the same folder: with Replace::no a taken
  // name fails with EEXIST and nothing changes; with Replace::yes the old file is replaced in
  // one step; with Replace::present only a file still at `target` is (ENOENT when it was
  // renamed or deleted, and nothing changes). Closes the file on success.
  FsStatus publish(const std::filesystem::path& target, Replace replace);

 private:
  void discard();

  UniqueFd fd_;
  std::filesystem::path folder_;
  std::string target_name_, kind_;
  std::filesystem::path named_;  // the hidden name while it exists; empty for an unnamed file
};

// Removes the regular files in `folder` whose names `is_staged` selects and that no live
// writer holds; links, folders and files held by a writer stay. Failures are ignored.
void remove_stale_staged_files(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view name)>& is_staged);

}  // namespace quorex::platform
