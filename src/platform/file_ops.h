#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace quorex::platform {

// Failures carry the system's error number (io_error_text gives its text).
using FsStatus = Result<void, int>;

// A status as a std::error_code: empty on success, else the system's error.
inline std::error_code error_code_of(const FsStatus& status) {
  return status ? std::error_code{} : std::error_code(status.error(), std::system_category());
}

// Renames without ever replacing: an existing target fails with EEXIST.
FsStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames, replacing an existing file at the target.
FsStatus rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames over the entry still at the target, which goes: ENOENT when the target was renamed or
// deleted meanwhile, and then nothing changes. One step where the file system can exchange two
// names, else a look at the target and then the rename.
FsStatus rename_over_present(const std::filesystem::path& from, const std::filesystem::path& to);

enum class Sync { no, yes };

// Copies a regular file's contents, its permission bits and its access and modification
// times into a new file; an existing entry at `to` fails with EEXIST, and a link at `from`
// with ELOOP. With Sync::yes the copy is on disk before the call answers. The copy takes
// the name `to` only once it is whole (see StagedFile): a failed or killed copy leaves
// nothing at `to`.
FsStatus copy_file(const std::filesystem::path& from, const std::filesystem::path& to, Sync sync);

// A new link at `to` with the same text as the link at `from` (and its modification time).
FsStatus copy_link(const std::filesystem::path& from, const std::filesystem::path& to);

// A new FIFO, socket or device node at `to` of the kind and permissions of the one at `from`.
FsStatus copy_special_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file's data (or a folder's entries) to disk.
FsStatus sync_path(const std::filesystem::path& path);

// Creates one folder; an existing entry fails with EEXIST.
FsStatus make_directory(const std::filesystem::path& path);

// A symbolic link at `at` whose text is `target`; an existing entry fails with EEXIST.
FsStatus make_symlink(const std::filesystem::path& target, const std::filesystem::path& at);

}  // namespace quorex::platform
