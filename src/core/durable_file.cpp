#include "core/durable_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>

#include "core/io_error.h"

namespace quorex {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release_and_close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

std::string failure(std::string_view step, const std::filesystem::path& path, int error) {
  return "Failed to " + std::string(step) + " " + path.string() + ": " + io_error_text(error);
}

}  // namespace

std::string temporary_name(std::string_view prefix, std::string_view suffix) {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(prefix) + text + std::string(suffix);
}

Status sync_directory(const std::filesystem::path& folder) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(failure("open folder", folder, errno));
  if (::fsync(fd.get()) != 0) return fail(failure("sync folder", folder, errno));
  return {};
}

Status write_file_durably(const std::filesystem::path& target, std::string_view bytes, const std::string& temp_name) {
  const auto folder = target.parent_path();
  const auto temp = folder / temp_name;
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return fail(failure("create", temp, errno));
  auto abandon = [&](std::string message) {
    ::unlink(temp.c_str());
    return fail(std::move(message));
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(failure("write", temp, errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return abandon(failure("sync", temp, errno));
  if (fd.release_and_close() != 0) return abandon(failure("close", temp, errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(failure("replace", target, errno));
  return sync_directory(folder);
}

}  // namespace quorex
