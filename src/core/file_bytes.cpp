#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorex {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Reads to the end into `out` after its first `leading` bytes, sized from the file's length
// when it is known; a file that grows meanwhile is still read to its end.
template <class Buffer>
Result<Buffer, std::error_code> read_whole(const std::filesystem::path& path, std::size_t leading) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return tl::unexpected(last_error());
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  Buffer out;
  out.resize(leading + (expected > 0 ? expected + 1 : 16 * 1024));
  std::size_t filled = leading;
  while (true) {
    if (filled == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd.get(), out.data() + filled, out.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(last_error());
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  out.resize(filled);
  return out;
}

}  // namespace

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
  return read_whole<std::string>(path, 0);
}

Result<std::vector<std::uint8_t>, std::error_code> read_file_octets(const std::filesystem::path& path,
                                                                      std::size_t leading) {
  return read_whole<std::vector<std::uint8_t>>(path, leading);
}

Result<void, CreateFileError> create_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return tl::unexpected(CreateFileError{CreateFileError::Step::Create, last_error()});
  auto abandon = [&](std::error_code error) {
    ::unlink(path.c_str());
    return tl::unexpected(CreateFileError{CreateFileError::Step::Persist, error});
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(last_error());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return abandon(last_error());
  if (fd.close() != 0) return abandon(last_error());
  return {};
}

}  // namespace quorex
