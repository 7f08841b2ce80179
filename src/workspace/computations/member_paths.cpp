/*
 * Decides where a path stands relative to a workspace root and reads the facts that identify a
 * file system entry. The relative-path functions rest on workspace_relative_bytes, which compares
 * path components as text first and asks the file system only when that fails. observe_entry_at is
 * the single place that calls statx; the other entry functions take their facts from it.
 */
#include "workspace/computations/member_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/utf8.h"

namespace quorex::workspace {

namespace fs = std::filesystem;

namespace {

// The rest of `path` after the components of `root`, or none.
std::optional<fs::path> rest_below(const fs::path& root, const fs::path& path) {
  // Compares whole components, so root /w/ab does not match /w/abc/x, while /w/ab/x gives x.
  auto p = path.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;  // a trailing separator, which names no component of `path`
    if (p == path.end() || part != *p) return std::nullopt;
    ++p;
  }
  fs::path rest;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (*p == "..") return std::nullopt;
    rest /= *p;
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

// fs::canonical needs an existing path, so a file not created yet is resolved through its parent:
// with /link pointing to /data, /link/new.txt gives /data/new.txt. Only the last component may be
// missing.
std::optional<fs::path> canonical_or_parent(const fs::path& path) {
  std::error_code error;
  fs::path whole = fs::canonical(path, error);
  if (!error) return whole;
  fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  fs::path parent = fs::canonical(path.parent_path(), error);
  if (error) return std::nullopt;
  return parent / name;
}

std::string with_slashes(const fs::path& rest) {
  std::string out;
  for (const auto& part : rest) {
    if (!out.empty()) out += '/';
    out += part.native();
  }
  return out;
}

}  // namespace

std::optional<std::string> workspace_relative_bytes(const fs::path& root, const fs::path& path) {
  const fs::path normal_root = root.lexically_normal();
  const fs::path normal_path = path.lexically_normal();
  if (auto rest = rest_below(normal_root, normal_path)) return with_slashes(*rest);
  // The texts differ, but symbolic links may still lead to the same place: with root /link
  // pointing to /data, the path /data/a.txt gives a.txt.
  std::error_code error;
  fs::path canonical_root = fs::canonical(root, error);
  if (error) return std::nullopt;
  auto canonical_path = canonical_or_parent(normal_path);
  if (!canonical_path) return std::nullopt;
  if (auto rest = rest_below(canonical_root, *canonical_path)) return with_slashes(*rest);
  return std::nullopt;
}

Status require_inside_workspace_root(const WorkspaceDescriptor& descriptor, const std::filesystem::path& path) {
  if (!workspace_relative_bytes(workspace_root(descriptor), path)) return fail("File is outside the resolved Workspace root");
  return {};
}

std::optional<std::string> workspace_relative_path(const fs::path& root, const fs::path& path) {
  auto bytes = workspace_relative_bytes(root, path);
  if (!bytes) return std::nullopt;
  return to_utf8_lossy(*bytes);
}

namespace {

std::optional<std::uint64_t> unix_ms(const struct statx_timestamp& at) {
  // Times before 1970 have no unsigned form; otherwise 2 s and 500,000,000 ns give 2500.
  if (at.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at.tv_sec) * 1000 + at.tv_nsec / 1'000'000;
}

}  // namespace

ObservedEntry observe_entry(const fs::path& path) { return observe_entry_at(AT_FDCWD, path.c_str()); }

ObservedEntry observe_entry_at(int dir_fd, const char* name) {
  struct statx info {};
  // A failed call gives an entry without identity, size or times; an empty file differs from it by
  // having a size of 0.
  if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return {};
  }
  ObservedEntry entry;
  entry.is_folder = S_ISDIR(info.stx_mode);
  entry.size = info.stx_size;
  entry.mtime_unix_ms = unix_ms(info.stx_mtime);
  // The mask bit is set only when the file system reports a birth time; without the check a
  // meaningless value could be stored.
  if (info.stx_mask & STATX_BTIME) entry.birth_unix_ms = unix_ms(info.stx_btime);
  entry.links = info.stx_nlink;
  entry.platform_identity = "linux:" + std::to_string(makedev(info.stx_dev_major, info.stx_dev_minor)) + ":" +
                            std::to_string(info.stx_ino);
  return entry;
}

std::optional<std::string> platform_identity(const fs::path& path) { return observe_entry(path).platform_identity; }

bool same_location(std::string_view a, std::string_view b) {
  // Has to come first: equal texts match even when the path does not exist and fs::canonical would
  // fail.
  if (a == b) return true;
  std::error_code error;
  fs::path first = fs::canonical(fs::path(a), error);
  if (error) return false;
  fs::path second = fs::canonical(fs::path(b), error);
  if (error) return false;
  return first == second;
}

bool is_direct_child(std::string_view folder, const fs::path& path) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
  fs::path parent = path.parent_path();
  // The root directory is its own parent and a bare name has an empty one; neither counts as a
  // child.
  if (parent.empty() || parent == path) return false;
  return same_location(folder, parent.native());
}

std::string workspace_absolute_path(std::string_view root, std::string_view relative) {
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) return std::string(root);
  std::string out(root);
  // A root ending in "/" gets no second one: "/" with "a/b/" gives "/a/b".
  if (out.empty() || out.back() != '/') out += '/';
  out += relative;
  return out;
}

}  // namespace quorex::workspace
