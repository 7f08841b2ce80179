#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/io_error.h"

namespace quorex::platform {

std::string LockError::text() const {
  if (kind == Kind::Busy) return "the lock is held by another handle";
  return io_error_text(error);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<FileLock, LockError> try_lock_exclusive(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return tl::unexpected(LockError{LockError::Kind::Open, {errno, std::system_category()}});
  FileLock lock(fd);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  // Open-file-description locks, unlike POSIX record locks, also exclude a second handle of
  // the same process and are not dropped when some other descriptor of the file is closed.
  while (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return tl::unexpected(LockError{LockError::Kind::Busy, {}});
    return tl::unexpected(LockError{LockError::Kind::Lock, {errno, std::system_category()}});
  }
  return lock;
}

}  // namespace quorex::platform
