#include "services/plugins/plugin_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/io_error.h"
#include "core/write_all.h"

namespace quorex::services::plugins {

namespace {

using platform::UniqueFd;

int injected(const FaultHook& fault, DiskStep step, const std::filesystem::path& path) {
  return fault ? fault(step, path) : 0;
}

// Empties the folder open as `fd` without following any link inside it; 0 or the error.
int remove_contents(int fd) {
  UniqueFd listing(::dup(fd));
  if (!listing) return errno;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return errno;
  (void)listing.release();
  std::vector<std::string> names;
  errno = 0;
  while (dirent* item = ::readdir(dir)) {
    std::string_view name(item->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int read_error = errno;
  ::closedir(dir);
  if (read_error != 0) return read_error;
  for (const auto& name : names) {
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    if (S_ISDIR(info.st_mode)) {
      UniqueFd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!child) return errno;
      if (int error = remove_contents(child.get()); error != 0) return error;
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return errno;
    }
  }
  return 0;
}

// Why an entry was not removed: its metadata could not be read, or a removal failed.
struct RemoveFailure {
  bool inspecting = false;
  int error = 0;
};

// Removes the entry `name` of the folder `parent`: a folder with its contents, anything
// else itself.
Result<void, RemoveFailure> remove_entry_at(int parent, const char* name) {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return tl::unexpected(RemoveFailure{true, errno});
  }
  if (S_ISDIR(info.st_mode)) {
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return tl::unexpected(RemoveFailure{false, errno});
    if (int error = remove_contents(folder.get()); error != 0) return tl::unexpected(RemoveFailure{false, error});
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return tl::unexpected(RemoveFailure{false, errno});
    }
    return {};
  }
  if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) return tl::unexpected(RemoveFailure{false, errno});
  return {};
}

Status removal_status(const std::filesystem::path& path, Result<void, RemoveFailure> removed) {
  if (removed) return {};
  return fail(std::string(removed.error().inspecting ? "Failed to inspect " : "Failed to remove ") + path.string() +
              ": " + io_error_text(removed.error().error));
}

}  // namespace

bool path_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

Status remove_path_if_present(const std::filesystem::path& path, const FaultHook& fault) {
  if (int error = injected(fault, DiskStep::remove, path); error != 0) {
    return fail("Failed to remove " + path.string() + ": " + io_error_text(error));
  }
  const auto parent = path.parent_path();
  UniqueFd parent_fd(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd) {
    if (errno == ENOENT) return {};
    return fail("Failed to inspect " + path.string() + ": " + io_error_text(errno));
  }
  return removal_status(path, remove_entry_at(parent_fd.get(), path.filename().c_str()));
}

Result<PluginsFolder, int> PluginsFolder::open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return tl::unexpected(errno);
  return PluginsFolder(path, std::move(fd));
}

bool PluginsFolder::present(std::string_view name) const {
  struct stat info {};
  return ::fstatat(fd_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Status PluginsFolder::remove(std::string_view name, const FaultHook& fault) const {
  const auto path = entry(name);
  if (int error = injected(fault, DiskStep::remove, path); error != 0) {
    return fail("Failed to remove " + path.string() + ": " + io_error_text(error));
  }
  return removal_status(path, remove_entry_at(fd_.get(), std::string(name).c_str()));
}

int PluginsFolder::rename(std::string_view from, std::string_view to, const FaultHook& fault) const {
  if (int error = injected(fault, DiskStep::rename, entry(from)); error != 0) return error;
  const std::string source(from);
  const std::string target(to);
  if (::renameat2(fd_.get(), source.c_str(), fd_.get(), target.c_str(), RENAME_NOREPLACE) != 0) return errno;
  return 0;
}

int PluginsFolder::exchange(std::string_view a, std::string_view b, const FaultHook& fault) const {
  if (int error = injected(fault, DiskStep::rename, entry(a)); error != 0) return error;
  const std::string first(a);
  const std::string second(b);
  if (::renameat2(fd_.get(), first.c_str(), fd_.get(), second.c_str(), RENAME_EXCHANGE) != 0) return errno;
  return 0;
}

void PluginsFolder::sync() const { (void)::fsync(fd_.get()); }

Result<StagingFolder, int> StagingFolder::create(const std::filesystem::path& path, const FaultHook& fault) {
  if (int error = injected(fault, DiskStep::create_staging, path); error != 0) return tl::unexpected(error);
  if (::mkdir(path.c_str(), 0755) != 0) return tl::unexpected(errno);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return tl::unexpected(errno);
  return StagingFolder(path, std::move(fd));
}

Result<int, StagingFolder::WriteError> StagingFolder::folder_for(std::string_view dir, const FaultHook& fault) {
  if (dir.empty()) return root_.get();
  if (auto known = folders_.find(dir); known != folders_.end()) return known->second.get();
  const auto slash = dir.rfind('/');
  const int parent = QX_TRY(folder_for(slash == std::string_view::npos ? std::string_view{} : dir.substr(0, slash), fault));
  const std::string leaf(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
  const auto path = path_ / dir;
  auto failure = [&](int error) { return tl::unexpected(WriteError{true, path, error}); };
  if (int error = injected(fault, DiskStep::create_dir, path); error != 0) return failure(error);
  if (::mkdirat(parent, leaf.c_str(), 0755) != 0 && errno != EEXIST) return failure(errno);
  // Whatever already stands at the name must be a real folder: no file goes through a link.
  UniqueFd fd(::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return failure(errno);
  const int raw = fd.get();
  folders_.emplace(std::string(dir), std::move(fd));
  return raw;
}

Result<void, StagingFolder::WriteError> StagingFolder::write(std::string_view name, std::string_view content,
                                                             const FaultHook& fault) {
  const auto slash = name.rfind('/');
  const int folder = QX_TRY(folder_for(slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash), fault));
  const std::string leaf(slash == std::string_view::npos ? name : name.substr(slash + 1));
  auto failure = [](int error) { return tl::unexpected(WriteError{false, {}, error}); };
  if (int error = injected(fault, DiskStep::write_file, path_ / name); error != 0) return failure(error);
  if (written_.contains(name) && ::unlinkat(folder, leaf.c_str(), 0) != 0) return failure(errno);
  UniqueFd fd(::openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return failure(errno);
  written_.emplace(name);
  if (int error = write_all(fd.get(), content); error != 0) return failure(error);
  if (::fsync(fd.get()) != 0) return failure(errno);
  return {};
}

int StagingFolder::sync() const {
  for (const auto& [name, fd] : folders_) {
    if (::fsync(fd.get()) != 0) return errno;
  }
  return ::fsync(root_.get()) == 0 ? 0 : errno;
}

}  // namespace quorex::services::plugins
