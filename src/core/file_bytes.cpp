/*
 * Reads whole files into memory under a size limit, and creates new files that are synced before
 * success is reported. The path readers open through open_file_for_reading, which turns away
 * pipes, devices and sockets, and then share one loop with the descriptor reader. Failures travel
 * as std::error_code, either the system's errno or a code of the local category that can also
 * carry the limit. Descriptors are held by Fd, so early returns close them.
 */
#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/write_all.h"

namespace quorex {
namespace {

// Call it straight after the failing call, before anything else can change errno.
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
  // Hands the descriptor to the caller, who must then close it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The error's code carries the kind in its low byte and, for TooLarge, the limit in MiB above.
class FileReadCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file read"; }
  std::string message(int value) const override {
    switch (static_cast<FileReadError>(value & 0xFF)) {
      case FileReadError::NamedPipe:
        return "not a regular file (a named pipe)";
      case FileReadError::CharacterDevice:
        return "not a regular file (a character device)";
      case FileReadError::BlockDevice:
        return "not a regular file (a block device)";
      case FileReadError::Socket:
        return "not a regular file (a socket)";
      case FileReadError::NotRegular:
        return "not a regular file";
      case FileReadError::TooLarge: {
        // Undoes the packing of make_error_code; zero means that the limit was unknown or below
        // one MiB, so no figure is given.
        const unsigned mib = static_cast<unsigned>(value) >> 8;
        return mib > 0 ? "file is larger than the read limit of " + std::to_string(mib) + " MiB"
                       : "file is larger than the read limit";
      }
    }
    return "file read error";
  }
};

const FileReadCategory& file_read_category() {
  // Error codes compare their categories by address, so there must be one instance.
  static const FileReadCategory category;
  return category;
}

// Expects a mode that is neither a regular file nor a directory; kinds without a name of their own
// end as NotRegular.
std::error_code refusal_of(mode_t mode) {
  if (S_ISFIFO(mode)) return make_error_code(FileReadError::NamedPipe);
  if (S_ISCHR(mode)) return make_error_code(FileReadError::CharacterDevice);
  if (S_ISBLK(mode)) return make_error_code(FileReadError::BlockDevice);
  if (S_ISSOCK(mode)) return make_error_code(FileReadError::Socket);
  return make_error_code(FileReadError::NotRegular);
}

// Reads to the end into `out` after its first `leading` bytes, sized from the file's length
// when it is known; a file that grows meanwhile is still read to its end, up to `limit`.
template <class Buffer>
Result<Buffer, std::error_code> read_whole_descriptor(const Fd& fd, std::size_t leading, std::size_t limit) {
  const auto too_large = [limit] { return tl::unexpected(make_error_code(FileReadError::TooLarge, limit)); };
  struct stat info {};
  std::size_t expected = 0;
  // A length of zero is not trusted as the end: files under /proc report zero and still have
  // content, so they are read with a growing buffer.
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return too_large();
    expected = static_cast<std::size_t>(info.st_size);
  }
  // One byte past the end shows the end without a second allocation, one past the limit
  // shows a file that grew beyond it.
  const std::size_t most = leading + limit + 1;
  Buffer out;
  // A 100-byte file with no leading bytes gets 101: the first read can fill 100, and the next has
  // room for one byte and returns 0, the end. An unknown length starts at 16 KiB.
  out.resize(std::min(most, leading + (expected > 0 ? expected + 1 : 16 * 1024)));
  std::size_t filled = leading;
  while (true) {
    if (filled == out.size()) {
      // A full buffer at its greatest size holds limit + 1 bytes of content, so the file is over
      // the limit. With a limit of 10, the eleventh byte leads here.
      if (out.size() == most) return too_large();
      out.resize(std::min(most, out.size() * 2));
    }
    const ssize_t n = ::read(fd.get(), out.data() + filled, out.size() - filled);
    if (n < 0) {
      // A signal interrupted the read before it got any bytes, so it is simply repeated.
      if (errno == EINTR) continue;
      return tl::unexpected(last_error());
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled - leading > limit) return too_large();
  out.resize(filled);
  return out;
}

template <class Buffer>
Result<Buffer, std::error_code> read_whole(const std::filesystem::path& path, std::size_t leading,
                                           std::size_t limit) {
  auto opened = open_file_for_reading(path);
  if (!opened) return tl::unexpected(opened.error());
  // The temporary Fd takes over the descriptor and closes it once the read has returned.
  return read_whole_descriptor<Buffer>(Fd(*opened), leading, limit);
}

}  // namespace

std::error_code make_error_code(FileReadError error, std::size_t limit) {
  int value = static_cast<int>(error);
  // The limit goes above the low byte in whole MiB: 64 MiB is stored as 64 << 8. The cap of
  // 0x7FFFFF keeps the shifted value within a positive int. The kind must fit in the low byte.
  if (error == FileReadError::TooLarge) value |= static_cast<int>(std::min<std::size_t>(limit >> 20, 0x7FFFFF)) << 8;
  return {value, file_read_category()};
}

Result<int, std::error_code> open_file_for_reading(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, so that the type check
  // below is reached; O_NOCTTY keeps a terminal from becoming the controlling one.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return tl::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return tl::unexpected(last_error());
  // The check is made on the open descriptor, so the path cannot be swapped in between.
  // Directories pass, and reading one then fails with the system's own error.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return tl::unexpected(refusal_of(info.st_mode));
  return fd.release();
}

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
  return read_whole<std::string>(path, 0, limit);
}

Result<std::string, std::error_code> read_descriptor_bytes(int fd, std::size_t limit) {
  // The duplicate is what Fd closes, so the caller's descriptor stays open. Both share one file
  // offset: reading starts where the caller's stands and moves it.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return tl::unexpected(last_error());
  return read_whole_descriptor<std::string>(Fd(own), 0, limit);
}

Result<std::vector<std::uint8_t>, std::error_code> read_file_octets(const std::filesystem::path& path,
                                                                      std::size_t leading, std::size_t limit) {
  return read_whole<std::vector<std::uint8_t>>(path, leading, limit);
}

Result<void, CreateFileError> create_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL makes this fail when the name exists, even as a symbolic link; that returns the Create
  // step and leaves the existing item untouched.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return tl::unexpected(CreateFileError{CreateFileError::Step::Create, last_error()});
  // Used only after this call has created the file, so the unlink removes its own partial file.
  // The error is captured before unlink() can change errno.
  auto abandon = [&](std::error_code error) {
    ::unlink(path.c_str());
    return tl::unexpected(CreateFileError{CreateFileError::Step::Persist, error});
  };
  if (write_all(fd.get(), bytes) != 0) return abandon(last_error());
  if (::fsync(fd.get()) != 0) return abandon(last_error());
  if (fd.close() != 0) return abandon(last_error());
  return {};
}

}  // namespace quorex
