/*
 * Replaces files through a temporary sibling and a rename, and reads whole files with a missing
 * one reported as an empty optional. Fd and TempFile clean up on early returns. The order of
 * write, sync, close and rename matters: renaming before the data is synced could leave an
 * incomplete file under the real name after a crash.
 */
#include "shell/plugins/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/write_all.h"

namespace quorex::shell {

namespace {

struct Fd {
  int value = -1;
  explicit Fd(int fd) : value(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (value >= 0) ::close(value);
  }
  // Gives up ownership, so the destructor cannot close a number that has since been reused.
  int release() { return std::exchange(value, -1); }
};

std::string failed(const char* verb, const std::filesystem::path& path, int error) {
  return std::string("Failed to ") + verb + " " + path.string() + ": " + io_error_text(error);
}

// Removes the temporary file unless the rename consumed it.
struct TempFile {
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view data) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("Failed to create " + folder.string() + ": " + io_error_text(ec));

  // The sibling shares the target's folder because rename cannot cross filesystems. For "a.json"
  // the template is ".a.json.XXXXXX", and mkostemp fills in the last six characters in place.
  TempFile temp{(folder / ("." + path.filename().string() + ".XXXXXX")).string()};
  Fd fd(::mkostemp(temp.path.data(), O_CLOEXEC));
  if (fd.value < 0) {
    const int error = errno;
    // No file was created, so there is nothing for the destructor to unlink.
    temp.path.clear();
    return fail(failed("write", path, error));
  }
  struct stat existing {};
  // mkostemp creates the file for its owner alone, so a replaced file's mode has to be copied
  // over.
  if (::stat(path.c_str(), &existing) == 0) (void)::fchmod(fd.value, existing.st_mode & 07777);

  if (int error = write_all(fd.value, data); error != 0) return fail(failed("write", path, error));
  if (::fsync(fd.value) != 0) return fail(failed("sync", path, errno));
  if (::close(fd.release()) != 0) return fail(failed("write", path, errno));
  if (::rename(temp.path.c_str(), path.c_str()) != 0) return fail(failed("replace", path, errno));
  temp.keep = true;

  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename is a change to the folder and needs its own sync to survive a power loss. A failure
  // here is reported although the new content is already in place.
  if (dir.value < 0 || ::fsync(dir.value) != 0) return fail(failed("sync", folder, errno));
  return {};
}

Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
  return fail("Failed to read " + path.string() + ": " + io_error_text(bytes.error()));
}

}  // namespace quorex::shell
