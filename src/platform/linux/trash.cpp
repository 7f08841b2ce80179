// The freedesktop.org trash: the home trash $XDG_DATA_HOME/Trash for items on its file system,
// else $topdir/.Trash/$uid (when the administrator made .Trash sticky) or $topdir/.Trash-$uid.
// Each item gets an info/<name>.trashinfo, created exclusively, before it moves to files/<name>.
// Every trash folder on another file system is opened without following links and used only
// when it is ours and nobody else may write to it: another user could otherwise pre-create
// $topdir/.Trash-$uid and receive our files. Without such a folder the item is not trashed.
// Written here rather than through GIO because GLib reads XDG_DATA_HOME only once per process.

#include "platform/trash.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/io_error.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"

namespace quorex::platform {

namespace fs = std::filesystem;

namespace {

struct TrashDir {
  fs::path root;  // holds files/ and info/
  fs::path top;   // the mount point the Path= keys are relative to; empty for the home trash
  UniqueFd files;
  UniqueFd info;
};

std::string failure(const fs::path& path, int error) { return path.native() + ": " + io_error_text(error); }

fs::path data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/") / ".local" / "share";
}

enum class Trust { own_home, checked };

// Opens (creating when missing) the folder `name` under `parent`. A folder outside the home
// is used only when it is not a link, is ours and is closed to everyone else's writes.
UniqueFd open_private_dir(int parent, const char* name, Trust trust) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return {};
  const int no_link = trust == Trust::checked ? O_NOFOLLOW : 0;
  UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | no_link | O_CLOEXEC));
  if (!fd) return {};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  if (trust == Trust::checked && (info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)) return {};
  return fd;
}

// The trash under `parent`/`name`, with its files/ and info/ folders open.
std::optional<TrashDir> open_trash(int parent, const char* name, fs::path root, fs::path top, Trust trust) {
  UniqueFd dir = open_private_dir(parent, name, trust);
  if (!dir) return std::nullopt;
  UniqueFd files = open_private_dir(dir.get(), "files", trust);
  UniqueFd info = open_private_dir(dir.get(), "info", trust);
  if (!files || !info) return std::nullopt;
  return TrashDir{std::move(root), std::move(top), std::move(files), std::move(info)};
}

std::optional<dev_t> device_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// The highest folder above `path` on the same file system.
fs::path mount_point_of(const fs::path& path, dev_t device) {
  fs::path top = path.parent_path();
  while (top.has_relative_path()) {
    fs::path parent = top.parent_path();
    auto parent_device = device_of(parent);
    if (!parent_device || *parent_device != device) break;
    top = parent;
  }
  return top;
}

std::optional<TrashDir> trash_for(const fs::path& item, dev_t device) {
  std::error_code ignored;
  fs::create_directories(data_home(), ignored);
  auto home_device = device_of(data_home());
  if (home_device && *home_device == device) {
    UniqueFd home(::open(data_home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!home) return std::nullopt;
    return open_trash(home.get(), "Trash", data_home() / "Trash", {}, Trust::own_home);
  }
  fs::path top = mount_point_of(item, device);
  UniqueFd top_fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top_fd) return std::nullopt;
  const std::string uid = std::to_string(::getuid());
  // An administrator's shared .Trash counts only as a sticky folder that is not a link; our
  // folder in it must pass the same checks as any other, else .Trash-$uid is next.
  UniqueFd shared(::openat(top_fd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat shared_info {};
  if (shared && ::fstat(shared.get(), &shared_info) == 0 && (shared_info.st_mode & S_ISVTX)) {
    if (auto own = open_trash(shared.get(), uid.c_str(), top / ".Trash" / uid, top, Trust::checked)) return own;
  }
  const std::string own_name = ".Trash-" + uid;
  return open_trash(top_fd.get(), own_name.c_str(), top / own_name, top, Trust::checked);
}

std::string escape_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

void remove_info(const TrashDir& trash, const std::string& name) {
  ::unlinkat(trash.info.get(), (name + ".trashinfo").c_str(), 0);
}

// An info file whose item has left files/ (moved back by hand or by another program) names
// nothing. One written in the last minute may belong to a trash still under way.
bool is_orphaned_info(const TrashDir& trash, const std::string& name) {
  struct stat item {}, info {};
  if (::fstatat(trash.files.get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  if (::fstatat(trash.info.get(), (name + ".trashinfo").c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_mtime + 60 < std::time(nullptr);
}

// The item as its folder's descriptor and its name there: every step after the folder is opened
// works from that descriptor, so the folder's path changing meanwhile moves nothing else.
struct HeldItem {
  UniqueFd folder;
  std::string name;
  fs::path shown;  // the folder's own path joined with the name
};

// Renames without replacing; file systems without RENAME_NOREPLACE get a visible-target test.
int rename_into(const HeldItem& item, int folder, const std::string& name) {
  if (::renameat2(item.folder.get(), item.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (::renameat(item.folder.get(), item.name.c_str(), folder, name.c_str()) == 0) return 0;
  return errno;
}

// Writes the info file under the first free name, then moves the item to files/ under the
// same name, going on to the next name when either is taken; the entry is named and recorded as
// `original`. Answers the name used.
Result<std::string> move_into(const TrashDir& trash, const HeldItem& held, const fs::path& original) {
  const fs::path& item = held.shown;
  const std::string base = original.filename().native();
  const std::string shown = trash.top.empty() ? original.native() : original.lexically_relative(trash.top).native();
  const std::string text = "[Trash Info]\nPath=" + escape_path(shown) + "\nDeletionDate=" + deletion_date() + "\n";
  for (unsigned n = 1; n < 100000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string info_name = name + ".trashinfo";
    const fs::path info_path = trash.root / "info" / info_name;
    UniqueFd fd(::openat(trash.info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno == EEXIST && is_orphaned_info(trash, name)) {
      ::unlinkat(trash.info.get(), info_name.c_str(), 0);
      fd = UniqueFd(::openat(trash.info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (!fd) {
      if (errno == EEXIST) continue;
      return fail(failure(info_path, errno));
    }
    if (write_all(fd.get(), text) != 0 || ::fsync(fd.get()) != 0) {
      int error = errno;
      fd.reset();
      remove_info(trash, name);
      return fail(failure(info_path, error));
    }
    fd.reset();
    int moved = rename_into(held, trash.files.get(), name);
    if (moved == EEXIST) {
      // A files/ entry without info (left by another program) keeps its name.
      remove_info(trash, name);
      continue;
    }
    if (moved != 0) {
      remove_info(trash, name);
      return fail(failure(item, moved));
    }
    ::fsync(trash.files.get());
    ::fsync(trash.info.get());
    return name;
  }
  return fail(item.native() + ": no free name in the trash");
}

}  // namespace

Status move_to_trash(const fs::path& path) { return move_to_trash_as(path, path); }

Status move_to_trash_as(const fs::path& path, const fs::path& original_path) {
  fs::path item = fs::absolute(path).lexically_normal();
  fs::path original = fs::absolute(original_path).lexically_normal();
  if (!original.has_filename() && original.has_relative_path()) original = original.parent_path();
  if (!item.has_filename() && item.has_relative_path()) item = item.parent_path();
  if (!item.has_relative_path()) return fail(item.native() + ": the root folder cannot be moved to the trash");
  HeldItem held;
  held.name = item.filename().native();
  held.folder = UniqueFd(::open(item.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held.folder) return fail(failure(item, errno));
  char real[PATH_MAX];
  const std::string folder_name = "/proc/self/fd/" + std::to_string(held.folder.get());
  if (::realpath(folder_name.c_str(), real) == nullptr) return fail(failure(item, errno));
  held.shown = fs::path(real) / held.name;
  struct stat info {};
  if (::fstatat(held.folder.get(), held.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(failure(item, errno));
  auto trash = trash_for(held.shown, info.st_dev);
  if (!trash) return fail(item.native() + ": no usable trash folder on its file system");
  if (held.shown == trash->root || trash->root.native().starts_with(held.shown.native() + "/")) {
    return fail(item.native() + ": the trash folder cannot be moved into itself");
  }
  // The entry is recorded under the original's name in the folder the item was held in.
  const fs::path recorded =
      original.parent_path() == item.parent_path() ? held.shown.parent_path() / original.filename() : original;
  QX_TRY(move_into(*trash, held, recorded));
  return {};
}

std::vector<Status> move_all_to_trash(const std::vector<fs::path>& paths) {
  std::vector<Status> done;
  done.reserve(paths.size());
  for (const fs::path& path : paths) done.push_back(move_to_trash(path));
  return done;
}

void forget_trash_entry(const fs::path& left) {
  const fs::path files = left.parent_path();
  if (files.filename() != "files" || !left.has_filename()) return;
  const fs::path root = files.parent_path();
  const std::string top = root.filename().native();
  const bool trash = root == data_home() / "Trash" || top.starts_with(".Trash-") ||
                     root.parent_path().filename() == ".Trash";
  if (!trash) return;
  ::unlink((root / "info" / (left.filename().native() + ".trashinfo")).c_str());
}

bool is_in_home_trash(const fs::path& path) {
  std::error_code error;
  fs::path trash = fs::weakly_canonical(data_home() / "Trash", error);
  if (error) trash = data_home() / "Trash";
  auto [end, at] = std::mismatch(trash.begin(), trash.end(), path.begin(), path.end());
  return end == trash.end();
}

}  // namespace quorex::platform
