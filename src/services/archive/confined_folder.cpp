#include "services/archive/confined_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

using platform::UniqueFd;

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string failure(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + io_error_text(error);
}

// The folder `name` inside `parent`, made when missing; whatever else stands there, a link
// included, is removed first, so nothing is ever written through it.
Result<UniqueFd> enter_folder(int parent, const std::string& name, const std::string& shown) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0) return fd;
    const int error = errno;
    if (error == ELOOP || error == ENOTDIR) {
      if (::unlinkat(parent, name.c_str(), 0) != 0) return fail(failure("Failed to replace", shown, errno));
    } else if (error != ENOENT) {
      return fail(failure("Failed to open", shown, error));
    }
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
      return fail(failure("Failed to create directory", shown, errno));
    }
  }
  return fail(failure("Failed to create directory", shown, EEXIST));
}

// The folder that holds `path` (safe and relative) inside the destination.
Result<UniqueFd> enter_parent(int root_fd, const std::vector<std::string>& parts) {
  UniqueFd current(::dup(root_fd));
  if (current.get() < 0) return fail(failure("Failed to open", ".", errno));
  std::string shown;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    shown += (shown.empty() ? "" : "/") + parts[i];
    current = QX_TRY(enter_folder(current.get(), parts[i], shown));
  }
  return current;
}

// True when no folder on the way to `path` inside the staging folder is a link.
bool staged_without_links(const fs::path& staging, const std::vector<std::string>& parts) {
  fs::path at = staging;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at /= parts[i];
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

}  // namespace

Staging::~Staging() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

Result<Staging> make_staging_folder(const fs::path& root) {
  std::string pattern = (root / ".quorex-7z-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(failure("Failed to create staging folder in", root.string(), errno));
  return Staging(fs::path(pattern));
}

Result<std::uint64_t> move_staged_items(const Staging& staging, int root_fd, const std::set<std::string>& allowed,
                                        const std::function<bool(const std::string&, const std::string&)>& link_allowed) {
  std::uint64_t moved = 0;
  for (const std::string& path : allowed) {
    const auto parts = components(path);
    if (parts.empty() || !staged_without_links(staging.path(), parts)) continue;
    const fs::path source = staging.path() / path;
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      const fs::path target = fs::read_symlink(source, error);
      if (error || !link_allowed(path, target.string())) continue;
    } else if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
      continue;  // devices, FIFOs, sockets
    }
    UniqueFd parent = QX_TRY(enter_parent(root_fd, parts));
    const std::string& leaf = parts.back();
    if (S_ISDIR(info.st_mode)) {
      QX_TRY(enter_folder(parent.get(), leaf, path));
      continue;
    }
    // rename replaces a file or a link standing there, never what a link points at.
    if (::renameat(AT_FDCWD, source.c_str(), parent.get(), leaf.c_str()) != 0) {
      return fail(failure("Failed to move into place", path, errno));
    }
    if (S_ISREG(info.st_mode)) ::fchmodat(parent.get(), leaf.c_str(), info.st_mode & 0777, 0);
    ++moved;
  }
  return moved;
}

}  // namespace quorex::services::archive
