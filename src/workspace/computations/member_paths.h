#pragma once

// Path tests of workspace members: the workspace-relative path, the folder test, the platform
// identity, and place comparisons.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "core/result.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// The descriptor's folders as paths; its texts are the paths' bytes.
inline std::filesystem::path workspace_root(const WorkspaceDescriptor& d) { return d.rootPath; }
inline std::filesystem::path bundle_root(const WorkspaceDescriptor& d) { return d.storageRoot; }
inline bool bundle_inside_root(const WorkspaceDescriptor& d) { return d.storageMode == "portable"; }

// The path below `root` as native bytes with "/" separators, or none when it is not strictly
// below it. Both are normalised lexically first and any ".." left refuses; failing a lexical
// match, both are canonicalised (a missing path as its canonical parent and name).
std::optional<std::string> workspace_relative_bytes(const std::filesystem::path& root,
                                                    const std::filesystem::path& path);

// "File is outside the resolved Workspace root" unless `path` lies strictly below the
// workspace's root, by the test above.
Status require_inside_workspace_root(const WorkspaceDescriptor& descriptor, const std::filesystem::path& path);

// `relative` ("/"-separated, trailing separators ignored) below `root`; the root itself when empty.
std::string workspace_absolute_path(std::string_view root, std::string_view relative);

// The same as text, invalid UTF-8 replaced; for display and lookups, never for registration.
std::optional<std::string> workspace_relative_path(const std::filesystem::path& root,
                                                   const std::filesystem::path& path);

// "linux:<st_dev>:<st_ino>" from lstat, or none when the entry cannot be read.
std::optional<std::string> platform_identity(const std::filesystem::path& path);

// What statx tells of one entry, never following a link; each fact absent when it cannot be read.
struct ObservedEntry {
  bool is_folder = false;
  std::optional<std::uint64_t> size{};
  std::optional<std::uint64_t> mtime_unix_ms{};  // absent before 1970
  std::optional<std::string> platform_identity{};
  // The inode's birth time, where the file system keeps one; an edit never changes it.
  std::optional<std::uint64_t> birth_unix_ms{};
  std::uint64_t links = 0;  // names the inode has; a folder's identity is always one entry's
};
ObservedEntry observe_entry(const std::filesystem::path& path);
// The same facts for `name` in the open folder `dir_fd`.
ObservedEntry observe_entry_at(int dir_fd, const char* name);

// Byte-equal texts, or equal canonical forms; false when either cannot be resolved.
bool same_location(std::string_view a, std::string_view b);

// True when the parent of `path` is the folder `folder` (trailing separators ignored).
bool is_direct_child(std::string_view folder, const std::filesystem::path& path);

}  // namespace quorex::workspace
