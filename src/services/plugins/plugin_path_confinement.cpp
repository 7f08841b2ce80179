/*
 * Turns a path given as text into a canonical path plus an open descriptor of its parent folder,
 * and refuses it when it reaches the protected root. protected_root runs first and yields the
 * identities that the later calls compare against. confine_path then resolves the text, checks the
 * result and opens the parent; hold_confined and open_confined start from that parent descriptor
 * rather than from the path again. Checks are made twice, on the resolved name and on the opened
 * descriptor, because the file system can change between the two. Items are compared by device and
 * inode as well as by path, so a second mount of the root is recognised.
 */
#include "services/plugins/plugin_path_confinement.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/io_error.h"

namespace quorex::services::plugins {

namespace {

std::string inside_message(std::string_view path) {
  return "Plugins cannot reach inside Quorex Home: " + std::string(path);
}

std::string holder_message(std::string_view path) {
  return "Plugins cannot rename, move or delete Quorex Home or a folder that holds it: " + std::string(path);
}

std::string resolve_failure(std::string_view path, int error) {
  return "Failed to resolve " + std::string(path) + ": " + io_error_text(error);
}

// The canonical path, or the system's error number.
Result<std::string, int> real_path(const std::string& path) {
  // With a null buffer realpath allocates the result itself, so it must be released with free,
  // which the deleter does on each way out.
  std::unique_ptr<char, decltype(&std::free)> out(::realpath(path.c_str(), nullptr), &std::free);
  if (!out) return tl::unexpected(errno);
  return std::string(out.get());
}

// The parent of "/" is "/" itself, so loops that climb with this must test for "/" to end. "/a/b"
// gives "/a", and "/a" gives "/" because its slash is at index 0.
std::string_view parent_of(std::string_view canonical) {
  const auto cut = canonical.rfind('/');
  return cut == 0 || cut == std::string_view::npos ? std::string_view("/") : canonical.substr(0, cut);
}

bool lexically_inside(std::string_view path, std::string_view root) {
  if (root == "/") return true;
  // The character after the prefix must be a slash: with root "/home/qx", "/home/qx/a" is inside
  // but "/home/qx2" is not.
  return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

bool same_item(const struct stat& info, const ProtectedRoot& root) {
  return info.st_dev == root.device && info.st_ino == root.inode;
}

bool all_digits(std::string_view name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// A /proc/<n> folder (of any mount of procfs) whose number is this process or one of its
// threads: its environment, memory, descriptors and output are the program's own.
bool own_process_folder(const std::string& folder) {
  const std::string_view name = last_name(folder);
  if (!all_digits(name)) return false;
  struct statfs fs {};
  const std::string parent(parent_of(folder));
  // Asking the parent for its file system type finds procfs wherever it is mounted, and keeps an
  // ordinary folder with a numeric name from being refused.
  if (::statfs(parent.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return false;
  if (name == std::to_string(::getpid())) return true;
  // Threads also answer under /proc/<tid>. An entry of that number in this process's task folder
  // shows that the number is one of its own threads.
  const std::string task = "/proc/" + std::to_string(::getpid()) + "/task/" + std::string(name);
  struct stat info {};
  return ::lstat(task.c_str(), &info) == 0;
}

// True when `canonical` or any folder above it is the root (by path or by identity) or one of
// the program's own process folders.
bool reaches_root(std::string_view canonical, const ProtectedRoot& root) {
  // The cheap text test comes first; the walk below catches a root reached under another path,
  // such as a bind mount.
  if (lexically_inside(canonical, root.path)) return true;
  std::string prefix;
  std::size_t at = 0;
  while (true) {
    // Each round extends the prefix by one name: "/a/b/c" is tested as "/a", "/a/b" and "/a/b/c".
    // A prefix that lstat cannot find is no match, so a path whose last name does not exist yet
    // can pass.
    const auto next = canonical.find('/', at + 1);
    prefix = std::string(canonical.substr(0, next == std::string_view::npos ? canonical.size() : next));
    if (prefix.empty()) prefix = "/";
    struct stat info {};
    if (::lstat(prefix.c_str(), &info) == 0 && same_item(info, root)) return true;
    if (own_process_folder(prefix)) return true;
    if (next == std::string_view::npos) return false;
    at = next;
  }
}

// Opens without following any link anywhere on the way (nor a /proc magic link).
int open_no_links(int dir, const char* name, int flags) {
  // Zero initialisation matters: openat2 rejects a nonzero mode when no file is being created.
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, name, &how, sizeof how);
  // ENOSYS means the kernel has no openat2, and that alone leads to the openat call. Other
  // failures return -1 with errno left for the caller's message.
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return ::openat(dir, name, flags | O_CLOEXEC | O_NOFOLLOW);
}

// What the kernel says an open descriptor is: it must not be, nor lie under, the root.
Status check_descriptor(int fd, std::string_view shown, const ProtectedRoot& root) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(resolve_failure(shown, errno));
  if (same_item(info, root)) return fail(inside_message(shown));
  char target[PATH_MAX];
  const auto length = ::readlink(descriptor_path(fd).c_str(), target, sizeof target - 1);
  if (length < 0) return fail(resolve_failure(shown, errno));
  const std::string_view where(target, static_cast<std::size_t>(length));
  // Objects without a path, such as pipes and sockets, read as "pipe:[n]" or "socket:[n]"; lacking
  // a leading slash, they are refused.
  if (!where.starts_with('/') || reaches_root(where, root)) return fail(inside_message(shown));
  return {};
}

// Both numbers are compared because inode numbers are unique only within one file system.
bool is_holder(const struct stat& info, const ProtectedRoot& root) {
  const Identity item{info.st_dev, info.st_ino};
  return std::find(root.holders.begin(), root.holders.end(), item) != root.holders.end();
}

constexpr int kMaxLinkHops = 40;

// Where a link at the end of a canonical path leads: the canonical target when it exists, or
// the place a dangling one names (its folder made canonical), so that a write through it is
// checked where it would land. A path that is no link is itself.
Result<std::string, int> link_target(std::string canonical) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    // A name that does not exist ends the walk as a success, which is how a file still to be
    // created gets its path.
    if (::lstat(canonical.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return canonical;
    if (auto whole = real_path(canonical)) return std::move(*whole);
    char buffer[PATH_MAX];
    const auto length = ::readlink(canonical.c_str(), buffer, sizeof buffer - 1);
    // A zero length sets no errno, so ENOENT stands in for it.
    if (length <= 0) return tl::unexpected(length == 0 ? ENOENT : errno);
    std::string named(buffer, static_cast<std::size_t>(length));
    // A relative target counts from the link's folder. If "/a/link" names "../b/new", this gives
    // "/a/../b/new"; the folder part resolves to "/b" and the next round looks at "/b/new".
    if (!named.starts_with('/')) named = std::string(parent_of(canonical)) + "/" + named;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    const std::string_view name = last_name(named);
    if (name.empty() || name == "." || name == "..") return tl::unexpected(ENOENT);
    auto folder = real_path(std::string(parent_of(named)));
    if (!folder) return tl::unexpected(folder.error());
    canonical = (*folder == "/" ? std::string() : *folder) + "/" + std::string(name);
  }
  // Links that name each other never settle, so the hop limit ends them with the error the system
  // itself uses for loops.
  return tl::unexpected(ELOOP);
}

}  // namespace

std::string descriptor_path(int fd) {
  return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

std::string_view last_name(std::string_view canonical) {
  const auto cut = canonical.rfind('/');
  return cut == std::string_view::npos ? canonical : canonical.substr(cut + 1);
}

Result<ProtectedRoot> protected_root(const std::string& folder) {
  auto canonical = real_path(folder);
  if (!canonical) return fail("Quorex Home is not known; plugin file commands are unavailable");
  struct stat info {};
  if (::stat(canonical->c_str(), &info) != 0)
    return fail("Quorex Home is not known; plugin file commands are unavailable");
  // The braces leave holders empty; the loop below fills it, starting with the home itself and
  // ending after "/". One failed stat refuses the whole root, since a partial list would let a
  // holder be renamed.
  ProtectedRoot root{*canonical, info.st_dev, info.st_ino, {}};
  // Every folder from the home up to "/", by identity, so that no spelling of them is missed.
  for (std::string above = *canonical;; above = std::string(parent_of(above))) {
    struct stat held {};
    if (::stat(above.c_str(), &held) != 0) {
      return fail("Quorex Home is not known; plugin file commands are unavailable");
    }
    root.holders.push_back(Identity{held.st_dev, held.st_ino});
    if (above == "/") break;
  }
  // The home as it was named, when a link on the way leads to it: that link holds it as well.
  std::string named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  // lstat records the link's own identity, not its target's. With the home named "/data/qx" and
  // "/data" a link, the entry "/data" is added. A relative name skips this loop.
  for (; named.starts_with('/') && named != "/"; named = std::string(parent_of(named))) {
    struct stat entry {};
    if (::lstat(named.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      root.holders.push_back(Identity{entry.st_dev, entry.st_ino});
    }
  }
  return root;
}

Result<ConfinedPath> confine_path(std::string_view given, const ProtectedRoot& root, ResolveMode mode) {
  // An embedded NUL would cut the name short at the system calls, so the path checked would differ
  // from the one given.
  if (!given.starts_with('/') || given.find('\0') != std::string_view::npos) {
    return fail("Plugin paths must be absolute: " + std::string(given));
  }
  // Without the trailing slashes, "/a/link/" has the last name "link", and the mode decides
  // whether that link is followed.
  std::string_view trimmed = given;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::string_view name = last_name(trimmed);

  std::string canonical;
  // These endings name no entry in a parent folder, so the whole path is resolved. Joining them to
  // the parent would leave dots in a path that must be canonical.
  if (name.empty() || name == "." || name == "..") {
    auto whole = real_path(std::string(trimmed));
    if (!whole) return fail(resolve_failure(given, whole.error()));
    canonical = std::move(*whole);
  } else {
    auto parent = real_path(std::string(parent_of(trimmed)));
    if (!parent) return fail(resolve_failure(given, parent.error()));
    // Only the parent is resolved here, so the last name may be a link or be absent. The test for
    // "/" avoids a doubled slash.
    canonical = (*parent == "/" ? std::string() : *parent) + "/" + std::string(name);
    if (mode == ResolveMode::Target) {
      auto target = link_target(canonical);
      if (!target) return fail(resolve_failure(given, target.error()));
      canonical = std::move(*target);
    }
  }
  if (reaches_root(canonical, root)) return fail(inside_message(given));

  ConfinedPath out;
  out.path = canonical;
  const std::string parent(parent_of(canonical));
  out.parent = platform::UniqueFd(open_no_links(AT_FDCWD, parent.c_str(), O_PATH | O_DIRECTORY));
  if (!out.parent) return fail(resolve_failure(given, errno));
  QX_TRY_VOID(check_descriptor(out.parent.get(), given, root));
  struct stat held {};
  if (::fstat(out.parent.get(), &held) != 0) return fail(resolve_failure(given, errno));
  // These numbers are what parent_unchanged compares later. While the descriptor stays open the
  // folder's inode cannot be reused, so equal numbers mean the same folder.
  out.parent_device = held.st_dev;
  out.parent_inode = held.st_ino;
  if (mode == ResolveMode::Change) {
    const std::string entry(last_name(canonical));
    struct stat item {};
    // An empty entry means the path is "/", where the parent descriptor is the item itself.
    // Otherwise the link is not followed, so it can match the link identities protected_root
    // recorded.
    const int got = entry.empty() ? ::fstat(out.parent.get(), &item)
                                  : ::fstatat(out.parent.get(), entry.c_str(), &item, AT_SYMLINK_NOFOLLOW);
    // With the home at "/home/u/qx", changing "/home/u" is refused here, although the same path is
    // allowed in Target mode. An absent item passes.
    if (got == 0 && is_holder(item, root)) return fail(holder_message(given));
  }
  return out;
}

bool parent_unchanged(const ConfinedPath& confined) {
  struct stat now {};
  const std::string parent(parent_of(confined.path));
  return ::lstat(parent.c_str(), &now) == 0 && now.st_dev == confined.parent_device &&
         now.st_ino == confined.parent_inode;
}

Result<platform::UniqueFd> hold_confined(const ConfinedPath& confined, const ProtectedRoot& root) {
  const std::string name(last_name(confined.path));
  // An empty name means the path is "/", and "." then reopens the held folder. O_PATH asks for no
  // read permission on the item.
  platform::UniqueFd fd(open_no_links(confined.parent.get(), name.empty() ? "." : name.c_str(), O_PATH));
  if (!fd) return fail(resolve_failure(confined.path, errno));
  QX_TRY_VOID(check_descriptor(fd.get(), confined.path, root));
  return fd;
}

Result<platform::UniqueFd> open_confined(const ConfinedPath& confined, const ProtectedRoot& root) {
  const std::string name(last_name(confined.path));
  // O_NONBLOCK keeps the open of a FIFO from waiting until a writer appears.
  platform::UniqueFd fd(open_no_links(confined.parent.get(), name.empty() ? "." : name.c_str(), O_RDONLY | O_NONBLOCK));
  if (!fd) return fail(resolve_failure(confined.path, errno));
  QX_TRY_VOID(check_descriptor(fd.get(), confined.path, root));
  return fd;
}

}  // namespace quorex::services::plugins
