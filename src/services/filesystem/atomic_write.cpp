#include "services/filesystem/atomic_write.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "core/blake3_hash.h"
#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services {

namespace {

using platform::UniqueFd;

struct SplitPath {
  std::string parent;
  std::string name;
};

// The parent folder and last name of an absolute path; trailing "/" and "/." are dropped.
// Fails for the root (no parent) and for a last component of ".." (no name).
Result<SplitPath, ReplaceFailure::Step> split_path(std::string_view path) {
  while (true) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const auto slash = path.rfind('/');
  if (path.empty() || path.find_first_not_of('/') == std::string_view::npos || slash == std::string_view::npos) {
    return tl::unexpected(ReplaceFailure::Step::NoParent);
  }
  std::string_view name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
    return tl::unexpected(ReplaceFailure::Step::InvalidName);
  }
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return SplitPath{parent.empty() ? std::string("/") : std::string(parent), std::string(name)};
}

std::string join(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// Follows symbolic links of the last component; stops at anything else, a missing entry
// included (a dangling link is written at the place it points to).
std::string follow_links(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string link(buffer, static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = std::move(link);
    } else {
      auto split = split_path(path);
      if (!split) return path;
      path = join(split->parent, link);
    }
  }
  return path;
}

Result<void, ReplaceFailure> failure(ReplaceFailure::Step step, int error) {
  return tl::unexpected(ReplaceFailure{step, error});
}

}  // namespace

std::string resolve_write_target(const std::string& path) {
  auto split = split_path(path);
  if (!split) return path;
  return follow_links(join(split->parent, split->name));
}

Result<void, ReplaceFailure> replace_file_contents(const std::string& path, std::string_view bytes) {
  using Step = ReplaceFailure::Step;
  auto given = split_path(path);
  if (!given) return failure(given.error(), 0);
  auto split = split_path(follow_links(join(given->parent, given->name)));
  if (!split) return failure(split.error(), 0);
  const std::string target = join(split->parent, split->name);
  const std::string temp = join(split->parent, temporary_name("." + split->name + ".quorex-autosave-"));

  std::optional<mode_t> mode;
  if (struct stat info {}; ::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;

  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return failure(Step::Create, errno);
  auto abandon = [&](Step step, int error) {
    fd.reset();
    ::unlink(temp.c_str());
    return failure(step, error);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(Step::Write, errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (mode && ::fchmod(fd.get(), *mode) != 0) return abandon(Step::Permissions, errno);
  if (::fsync(fd.get()) != 0) return abandon(Step::Sync, errno);
  // The descriptor is gone whatever close answers; after a failure only the name is left.
  if (::close(fd.release()) != 0) return abandon(Step::Sync, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(Step::Finalize, errno);
  // The replacement counts once the folder entry is on disk too.
  UniqueFd folder(::open(split->parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || ::fsync(folder.get()) != 0) return failure(Step::Finalize, errno);
  return {};
}

std::optional<std::string> temporary_sibling(const std::string& path) {
  auto given = split_path(path);
  if (!given) return std::nullopt;
  auto split = split_path(follow_links(join(given->parent, given->name)));
  if (!split) return std::nullopt;
  return join(split->parent, temporary_name("." + split->name + ".quorex-autosave-"));
}

Result<void, ReplaceFailure> move_into_place(const std::string& path, const StagedContent& staged) {
  using Step = ReplaceFailure::Step;
  auto given = split_path(path);
  if (!given) return failure(given.error(), 0);
  auto split = split_path(follow_links(join(given->parent, given->name)));
  if (!split) return failure(split.error(), 0);
  if (staged.failure) return tl::unexpected(*staged.failure);
  const std::string target = join(split->parent, split->name);

  std::optional<mode_t> mode;
  if (struct stat info {}; ::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
  UniqueFd fd(::open(staged.temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return failure(Step::Create, errno);
  auto abandon = [&](Step step, int error) {
    fd.reset();
    ::unlink(staged.temp_path.c_str());
    return failure(step, error);
  };
  if (mode && ::fchmod(fd.get(), *mode) != 0) return abandon(Step::Permissions, errno);
  if (::fsync(fd.get()) != 0) return abandon(Step::Sync, errno);
  fd.reset();
  if (::rename(staged.temp_path.c_str(), target.c_str()) != 0) return abandon(Step::Finalize, errno);
  UniqueFd folder(::open(split->parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || ::fsync(folder.get()) != 0) return failure(Step::Finalize, errno);
  return {};
}

struct WriteTargetLock::Entry {
  std::mutex mutex;
  int users = 0;
};

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, WriteTargetLock::Entry*>& registry() {
  static std::map<std::string, WriteTargetLock::Entry*> entries;
  return entries;
}

std::string lock_key(const std::string& path) {
  const std::string target = resolve_write_target(path);
  auto split = split_path(target);
  if (!split) return target;
  char* real = ::realpath(split->parent.c_str(), nullptr);
  if (real == nullptr) return target;
  std::string key = join(real, split->name);
  std::free(real);
  return key;
}

}  // namespace

WriteTargetLock::WriteTargetLock(const std::string& path) : key_(lock_key(path)) {
  {
    std::lock_guard guard(registry_mutex());
    auto& slot = registry()[key_];
    if (slot == nullptr) slot = new Entry;
    ++slot->users;
    entry_ = slot;
  }
  entry_->mutex.lock();
}

WriteTargetLock::~WriteTargetLock() {
  entry_->mutex.unlock();
  std::lock_guard guard(registry_mutex());
  if (--entry_->users == 0) {
    registry().erase(key_);
    delete entry_;
  }
}

std::string atomic_write_message(const std::string& path, const ReplaceFailure& failure) {
  using Step = ReplaceFailure::Step;
  switch (failure.step) {
    case Step::NoParent:
      return "File '" + path + "' has no parent directory";
    case Step::InvalidName:
      return "File '" + path + "' has an invalid name";
    case Step::Create:
      return "Failed to create autosave temp file: " + io_error_text(failure.error);
    case Step::Write:
      return "Failed to write autosave temp file: " + io_error_text(failure.error);
    case Step::Sync:
      return "Failed to sync autosave temp file: " + io_error_text(failure.error);
    case Step::Permissions:
      return "Failed to preserve file permissions: " + io_error_text(failure.error);
    case Step::Finalize:
      break;
  }
  return "Failed to finalize autosave: " + io_error_text(failure.error);
}

Result<std::string> write_file_atomically(const std::string& path, std::string_view bytes) {
  auto written = replace_file_contents(path, bytes);
  if (!written) return fail(atomic_write_message(path, written.error()));
  return blake3_hex(bytes);
}

}  // namespace quorex::services

namespace quorex::services {

Result<std::string> write_file_atomically(const std::string& path, const StagedContent& staged) {
  auto moved = move_into_place(path, staged);
  if (!moved) return fail(atomic_write_message(path, moved.error()));
  return staged.revision;
}

}  // namespace quorex::services
