#pragma once

#include <filesystem>

#include "core/result.h"

namespace quorex::platform {

// Failures carry the system's error number (io_error_text gives its text).
using FsStatus = Result<void, int>;

// Renames without ever replacing: an existing target fails with EEXIST.
FsStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames, replacing an existing file at the target.
FsStatus rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

enum class CopyTarget { CreateNew, Replace };

// Copies a file's contents (following a link at `from`), its permission bits and its access and
// modification times. CreateNew fails with EEXIST when the target exists; Replace truncates
// an existing file.
FsStatus copy_file(const std::filesystem::path& from, const std::filesystem::path& to, CopyTarget mode);

// Creates one folder; an existing entry fails with EEXIST.
FsStatus make_directory(const std::filesystem::path& path);

// A symbolic link at `at` whose text is `target`; an existing entry fails with EEXIST.
FsStatus make_symlink(const std::filesystem::path& target, const std::filesystem::path& at);

}  // namespace quorex::platform
