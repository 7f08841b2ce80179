// The freedesktop.org trash: the home trash $XDG_DATA_HOME/Trash for items on its file system,
// else $topdir/.Trash/$uid (when the administrator made .Trash sticky) or $topdir/.Trash-$uid.
// Each item gets an info/<name>.trashinfo, created exclusively, before it moves to files/<name>.
// Written here rather than through GIO because GLib reads XDG_DATA_HOME only once per process.

#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::platform {

namespace fs = std::filesystem;

namespace {

struct TrashDir {
  fs::path root;      // holds files/ and info/
  fs::path top;       // the mount point the Path= keys are relative to; empty for the home trash
};

std::string failure(const fs::path& path, int error) { return path.native() + ": " + io_error_text(error); }

fs::path data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/") / ".local" / "share";
}

bool make_private_dir(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_trash_layout(const fs::path& root) {
  return make_private_dir(root) && make_private_dir(root / "files") && make_private_dir(root / "info");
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
  fs::path home_trash = data_home() / "Trash";
  std::error_code ignored;
  fs::create_directories(data_home(), ignored);
  auto home_device = device_of(data_home());
  if (home_device && *home_device == device) {
    if (make_trash_layout(home_trash)) return TrashDir{home_trash, {}};
    return std::nullopt;
  }
  fs::path top = mount_point_of(item, device);
  const std::string uid = std::to_string(::getuid());
  // An administrator's shared .Trash counts only as a sticky folder that is not a link.
  struct stat shared {};
  if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    fs::path own = top / ".Trash" / uid;
    if (make_trash_layout(own)) return TrashDir{own, top};
  }
  fs::path own = top / (".Trash-" + uid);
  if (make_trash_layout(own)) return TrashDir{own, top};
  return std::nullopt;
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

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Claims a free name by creating its info file exclusively; answers the name.
Result<std::string> claim_info_file(const TrashDir& trash, const fs::path& item, int& error) {
  const std::string base = item.filename().native();
  const std::string shown = trash.top.empty() ? item.native() : item.lexically_relative(trash.top).native();
  const std::string info = "[Trash Info]\nPath=" + escape_path(shown) + "\nDeletionDate=" + deletion_date() + "\n";
  for (unsigned n = 1; n < 100000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    fs::path info_path = trash.root / "info" / (name + ".trashinfo");
    UniqueFd fd(::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      error = errno;
      return fail(failure(info_path, error));
    }
    // A files/ entry without info (left by another program) keeps its name too.
    struct stat existing {};
    if (::lstat((trash.root / "files" / name).c_str(), &existing) == 0) {
      fd.reset();
      ::unlink(info_path.c_str());
      continue;
    }
    if (!write_all(fd.get(), info) || ::fsync(fd.get()) != 0) {
      error = errno;
      fd.reset();
      ::unlink(info_path.c_str());
      return fail(failure(info_path, error));
    }
    return name;
  }
  return fail(item.native() + ": no free name in the trash");
}

}  // namespace

Status move_to_trash(const fs::path& path) {
  fs::path item = fs::absolute(path).lexically_normal();
  if (!item.has_filename() && item.has_relative_path()) item = item.parent_path();
  if (!item.has_relative_path()) return fail(item.native() + ": the root folder cannot be moved to the trash");
  struct stat info {};
  if (::lstat(item.c_str(), &info) != 0) return fail(failure(item, errno));
  auto trash = trash_for(item, info.st_dev);
  if (!trash) return fail(item.native() + ": no usable trash folder on its file system");
  if (item == trash->root || trash->root.native().starts_with(item.native() + "/")) {
    return fail(item.native() + ": the trash folder cannot be moved into itself");
  }
  int error = 0;
  std::string name = QX_TRY(claim_info_file(*trash, item, error));
  fs::path target = trash->root / "files" / name;
  if (::rename(item.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink((trash->root / "info" / (name + ".trashinfo")).c_str());
    return fail(failure(item, error));
  }
  return {};
}

Status move_all_to_trash(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) QX_TRY_VOID(move_to_trash(path));
  return {};
}

}  // namespace quorex::platform
