/*
 * Replaces a file through a temporary sibling: the bytes are written and synced, the file gets its
 * hidden name if it has none yet, and a rename puts it over the target before the folder is
 * synced. The order carries the guarantee, since the rename must not become visible before the
 * data is on disk. The stepwise function does the work and reports the failed step; the plain one
 * only turns that report into text.
 */
#include "core/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <string>

#include "core/io_error.h"
#include "core/write_all.h"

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
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // The number is forgotten even when close() fails: Linux has released it by then, and a second
  // close could hit another file that reuses it.
  int release_and_close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

}  // namespace

std::string temporary_name(std::string_view prefix, std::string_view suffix) {
  uuid_t id;
  uuid_generate_random(id);
  // A UUID's text is 36 characters, plus the terminating zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(prefix) + text + std::string(suffix);
}

namespace {

Result<void, DurableWriteError> sync_folder_in_steps(const std::filesystem::path& folder) {
  using Step = DurableWriteError::Step;
  // A bare file name has an empty parent path, which stands for the current directory.
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    return tl::unexpected(DurableWriteError{Step::SyncFolder, folder, io_error_text(errno)});
  }
  return {};
}

}  // namespace

std::string DurableWriteError::message() const {
  // Indexed by the Step value, so the words must stay in the enum's order: Step::Sync is 2 and
  // picks "sync".
  static constexpr const char* kSteps[] = {"create", "write", "sync", "close", "replace", "sync folder"};
  return "Failed to " + std::string(kSteps[static_cast<int>(step)]) + " " + path.string() + ": " + cause;
}

Status sync_directory(const std::filesystem::path& folder) {
  auto synced = sync_folder_in_steps(folder);
  if (!synced) return fail(synced.error().message());
  return {};
}

Status write_file_durably(const std::filesystem::path& target, std::string_view bytes, const std::string& temp_name,
                          unsigned mode) {
  auto written = write_file_durably_in_steps(target, bytes, temp_name, mode);
  if (!written) return fail(written.error().message());
  return {};
}

Result<void, DurableWriteError> write_file_durably_in_steps(const std::filesystem::path& target,
                                                            std::string_view bytes, const std::string& temp_name,
                                                            unsigned mode) {
  using Step = DurableWriteError::Step;
  const auto folder = target.parent_path();
  const auto temp = folder / temp_name;
  // Unnamed while it is written where the file system allows it: a process killed before the
  // bytes are all there leaves nothing; the hidden name lasts only from its link to the rename.
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode)));
  const bool unnamed = fd.get() >= 0;
  if (!unnamed) {
    // These errors mean that the file system or kernel has no O_TMPFILE, so a named file is tried
    // instead; others, such as a missing folder or no permission, would fail there too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return tl::unexpected(DurableWriteError{Step::Create, temp, io_error_text(errno)});
    }
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (fd.get() < 0) return tl::unexpected(DurableWriteError{Step::Create, temp, io_error_text(errno)});
  }
  // The error number comes in as an argument, so it is read before unlink() can change errno.
  auto abandon = [&](Step step, const std::filesystem::path& path, int error) {
    ::unlink(temp.c_str());
    return tl::unexpected(DurableWriteError{step, path, io_error_text(error)});
  };
  // A mode other than the usual one is meant exactly, past the umask.
  if (mode != kDurableFileMode && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
    return abandon(Step::Create, temp, errno);
  }
  if (int error = write_all(fd.get(), bytes); error != 0) return abandon(Step::Write, temp, error);
  // Must come before the rename; otherwise a crash could leave the target's name on a file whose
  // bytes never reached the disk.
  if (::fsync(fd.get()) != 0) return abandon(Step::Sync, temp, errno);
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    // Gives the unnamed file its hidden name, which rename() needs as a source. AT_SYMLINK_FOLLOW
    // makes the link point at the open file rather than at the /proc entry.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      // Without /proc the descriptor itself is linked (this needs CAP_DAC_READ_SEARCH).
      if (::linkat(fd.get(), "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) != 0) {
        // Reports the first attempt's error and unlinks nothing, as this call has created no name;
        // one already there belongs to someone else.
        return tl::unexpected(DurableWriteError{Step::Create, temp, io_error_text(error)});
      }
    }
  }
  if (fd.release_and_close() != 0) return abandon(Step::Close, temp, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(Step::Replace, target, errno);
  // From here the target already holds the new bytes, so a failure means only that the rename may
  // not survive a crash.
  return sync_folder_in_steps(folder);
}

}  // namespace quorex
