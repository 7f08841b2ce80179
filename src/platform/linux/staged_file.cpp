/*
 * Builds a file out of sight in its destination folder and gives it its final name in one step, so
 * readers of the target never see it half written. create() prefers an unnamed file and falls back
 * to a hidden named one; publish() then links or renames it into place. An exclusive flock held
 * from create() onwards marks the file as in use. The sweep at the end takes the same lock to tell
 * abandoned files from live ones. Whatever is not published disappears when the object is
 * destroyed.
 */
#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/staged_name.h"

namespace quorex::platform {

namespace fs = std::filesystem;

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Returns 0 or the errno; a signal during the wait only restarts it. With LOCK_NB in `flags` a
// lock held elsewhere is reported at once instead of waited for. The lock belongs to the open
// file, so closing the descriptor is what releases it.
int lock_exclusive(int fd, int flags) {
  while (::flock(fd, LOCK_EX | flags) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A name for the unnamed file `fd`; 0 or the errno.
int link_unnamed(int fd, const fs::path& name) {
  // The entry under /proc/self/fd is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the
  // file behind it and not the link itself.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Saved before access() can overwrite errno.
  const int error = errno;
  // ENOENT may also mean that the folder of `name` is missing, so the second way is tried only
  // when /proc/self/fd cannot be reached either.
  if (error != ENOENT || ::access("/proc/self/fd", X_OK) == 0) return error;
  // Without /proc the descriptor itself is linked (this needs CAP_DAC_READ_SEARCH).
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

}  // namespace

Result<StagedFile, int> StagedFile::create(const fs::path& folder, std::string_view target_name,
                                           std::string_view kind, mode_t mode) {
  StagedFile staged;
  staged.folder_ = folder;
  staged.target_name_ = target_name;
  staged.kind_ = kind;
  // An O_TMPFILE file has no name, so nothing is left behind if the process dies. Any failure
  // here, not just a file system without support for it, leads to the named fallback below.
  staged.fd_ = UniqueFd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (staged.fd_) {
    // Held while it bears a hidden name on its way into place (Replace::yes).
    if (int error = lock_exclusive(staged.fd_.get(), 0); error != 0) return tl::unexpected<int>(error);
    return staged;
  }
  for (int tries = 0; tries < 8; ++tries) {
    const fs::path named = folder / staged_name(target_name, kind);
    UniqueFd fd(::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd) return tl::unexpected<int>(errno);
    if (int error = lock_exclusive(fd.get(), 0); error != 0) {
      ::unlink(named.c_str());
      return tl::unexpected<int>(error);
    }
    // A sweep that found the name before the lock was taken removed it: start again.
    struct stat mine {}, there {};
    // The descriptor and the name must still lead to the same inode. If the name is gone or stands
    // for another file, the lock guards a file nobody can find, and the descriptor closes as the
    // loop goes round.
    if (::fstat(fd.get(), &mine) == 0 && ::lstat(named.c_str(), &there) == 0 && same_file(mine, there)) {
      staged.fd_ = std::move(fd);
      staged.named_ = named;
      return staged;
    }
  }
  return tl::unexpected<int>(EEXIST);
}

// `named_` is exchanged for an empty path because a moved-from path has no guaranteed value. If
// the old object kept the name, its destructor would unlink the file that now belongs to the new
// one.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      folder_(std::move(other.folder_)),
      target_name_(std::move(other.target_name_)),
      kind_(std::move(other.kind_)),
      named_(std::exchange(other.named_, std::filesystem::path())) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is removed first; otherwise its hidden name would be overwritten here
    // and stay in the folder.
    discard();
    fd_ = std::move(other.fd_);
    folder_ = std::move(other.folder_);
    target_name_ = std::move(other.target_name_);
    kind_ = std::move(other.kind_);
    named_ = std::exchange(other.named_, std::filesystem::path());
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

// For an unnamed file the result works only within this process and while the descriptor stays
// open.
std::string StagedFile::path() const {
  if (!named_.empty()) return named_.string();
  return "/proc/self/fd/" + std::to_string(fd_.get());
}

// Both members are empty afterwards, so a second call, such as the destructor's after an
// assignment, does nothing.
void StagedFile::discard() {
  // The name goes while the lock still says it is ours.
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
  fd_.reset();
}

// On failure the descriptor and any hidden name are kept, so the destructor still cleans up. On
// success both are given up, and a second call answers EBADF.
FsStatus StagedFile::publish(const fs::path& target, Replace replace) {
  if (!fd_) return tl::unexpected<int>(EBADF);
  if (named_.empty() && replace == Replace::no) {
    // link(2) never replaces: a taken name fails with EEXIST.
    if (int error = link_unnamed(fd_.get(), target); error != 0) return tl::unexpected<int>(error);
    fd_.reset();
    return {};
  }
  if (named_.empty()) {
    // A link cannot replace: a hidden name first, then one rename over the target.
    for (int tries = 0; tries < 8 && named_.empty(); ++tries) {
      const fs::path named = folder_ / staged_name(target_name_, kind_);
      const int error = link_unnamed(fd_.get(), named);
      if (error == 0) {
        named_ = named;
      } else if (error != EEXIST) {
        return tl::unexpected<int>(error);
      }
    }
    if (named_.empty()) return tl::unexpected<int>(EEXIST);
  }
  FsStatus moved = replace == Replace::yes       ? rename_replacing(named_, target)
                   : replace == Replace::present ? rename_over_present(named_, target)
                                                 : rename_no_replace(named_, target);
  if (!moved) return moved;
  // The hidden name no longer exists after the rename; forgetting it keeps discard() from
  // unlinking whatever may take that name later.
  named_.clear();
  fd_.reset();
  return {};
}

void remove_stale_staged_files(const fs::path& folder, const std::function<bool(std::string_view name)>& is_staged) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  // This descriptor belongs to `listing` and is closed with it, so it must not go into a UniqueFd.
  const int dir_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!is_staged(name)) continue;
    // O_NONBLOCK keeps a FIFO with a matching name from blocking the sweep, and O_NOFOLLOW refuses
    // links. Whatever else is not a regular file is dropped by the S_ISREG test.
    UniqueFd fd(::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {}, there {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // A live writer holds its lock; a dead one's was released with its process.
    if (lock_exclusive(fd.get(), LOCK_NB) != 0) continue;
    // Between the open and the lock the name may have been published away or reused, so it is
    // removed only if it still stands for the locked file.
    if (::fstatat(dir_fd, entry->d_name, &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, there)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace quorex::platform
