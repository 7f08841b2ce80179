/*
 * Copies, removes, renames and probes bundle directories on disk. A copy runs from
 * copy_structured_folder_bundle through the recursive copy_tree to copy_file for each regular
 * file, then flushes once; its first error ends it. Removal behaves the other way round:
 * remove_entry_at goes on past a child it cannot delete and remembers the first error. System
 * errors travel as the errno value that last_error captures.
 */
#include "folder_store/transitions/bundle_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/owned_dir.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "core/write_all.h"
#include "platform/file_ops.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice; a failed open can be stored as it is, since negative values
// are skipped.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

tl::unexpected<ProfileStoreError> unsupported(const fs::path& path) {
  return tl::unexpected(ProfileStoreError::invalid("Unsupported entry in Structured Folder bundle: " + path.string()));
}

// `mode` comes from the caller's lstat and is used only to create the file; the final mode is
// taken from the fstat of the opened source.
ProfileResult<void> copy_file(const fs::path& from, const fs::path& to, mode_t mode) {
  constexpr const char* kContext = "failed to copy Structured Folder bundle file";
  // O_NONBLOCK: a FIFO swapped in after the lstat must not block the open.
  Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.fd < 0) return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
  // Checked again on the open descriptor, because the name may refer to something else by now than
  // it did at the caller's lstat.
  if (!S_ISREG(st.st_mode)) return unsupported(from);
  // O_EXCL turns an entry that already exists at `to` into an error instead of overwriting it.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
  if (out.fd < 0) return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
  bool plain_copy = false;
  // With null offsets the kernel moves the descriptors' own positions. One call takes at most 1 <<
  // 30 bytes (1 GiB), so a 2.5 GiB file needs at least three calls and then one that returns 0 at
  // the end of the input.
  while (!plain_copy) {
    ssize_t copied = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
    if (copied == 0) break;
    if (copied < 0) {
      if (errno == EINTR) continue;
      // These errors mean that copy_file_range cannot serve this pair of files, so the read and
      // write loop takes over instead of failing the copy.
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
        plain_copy = true;
        break;
      }
      return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
    }
  }
  // Continues from the current descriptor positions, so bytes that copy_file_range already moved
  // are neither skipped nor written twice.
  if (plain_copy) {
    std::vector<char> buffer(1 << 20);
    while (true) {
      ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
      }
      if (write_all(out.fd, {buffer.data(), static_cast<std::size_t>(got)}) != 0) {
        return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
      }
    }
  }
  // The umask may have narrowed the mode given to open.
  if (::fchmod(out.fd, st.st_mode & 07777) != 0) return tl::unexpected(ProfileStoreError::io(kContext, last_error()));
  return {};
}

ProfileResult<void> copy_tree(const fs::path& source, const fs::path& destination, mode_t mode) {
  // Created as 0700 whatever the source has: a source mode without write permission, such as 0555,
  // could keep the entries from being created inside. The real mode is set after the last entry.
  if (::mkdir(destination.c_str(), 0700) != 0) {
    return tl::unexpected(ProfileStoreError::io("failed to create staged Structured Folder bundle", last_error()));
  }
  OwnedDir dir(::opendir(source.c_str()));
  if (!dir) return tl::unexpected(ProfileStoreError::io("failed to read Structured Folder bundle", last_error()));
  while (true) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        return tl::unexpected(ProfileStoreError::io("failed to read Structured Folder bundle entry", last_error()));
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const fs::path from = source / name;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
      return tl::unexpected(ProfileStoreError::io("failed to read Structured Folder bundle entry", last_error()));
    }
    if (S_ISDIR(st.st_mode)) {
      // Each level keeps its own directory stream open while it recurses, so a deep tree uses one
      // descriptor per level.
      QX_TRY_VOID(copy_tree(from, destination / name, st.st_mode));
    } else if (S_ISREG(st.st_mode)) {
      QX_TRY_VOID(copy_file(from, destination / name, st.st_mode));
    } else {
      return unsupported(from);
    }
  }
  // The mask drops the file type bits: 040755 from lstat becomes 0755.
  if (::chmod(destination.c_str(), mode & 07777) != 0) {
    return tl::unexpected(ProfileStoreError::io("failed to create staged Structured Folder bundle", last_error()));
  }
  return {};
}

}  // namespace

fs::path side_directory(const fs::path& target, std::string_view suffix) {
  std::string base = target.has_filename() ? target.filename().native() : std::string();
  if (base.empty() || base == "." || base == ".." || !is_valid_utf8(base)) base = "quorex";
  return target.parent_path() / ("." + base + std::string(suffix) + Uuid::random_v4().to_string());
}

bool is_side_directory_name(std::string_view name, std::string_view base, std::string_view suffix) {
  const std::string prefix = "." + std::string(base) + std::string(suffix);
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  // With base "notes" and suffix ".stage-" the prefix ".notes.stage-" has 13 characters, so only a
  // name of 49 characters whose last 36 parse as a UUID passes.
  return rest.size() == 36 && parse_uuid(rest).has_value();
}

ProfileResult<void> copy_structured_folder_bundle(const fs::path& source, const fs::path& destination) {
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) {
    return tl::unexpected(ProfileStoreError::io("failed to read Structured Folder bundle", last_error()));
  }
  if (!S_ISDIR(st.st_mode)) return unsupported(source);
  QX_TRY_VOID(copy_tree(source, destination, st.st_mode));
  // One flush of the file system before the copy replaces the source: the source is deleted
  // once the profile names the copy.
  Fd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0 || ::syncfs(root.fd) != 0) {
    return tl::unexpected(ProfileStoreError::io("failed to copy Structured Folder bundle file", last_error()));
  }
  return {};
}

namespace {

// Removes `name` inside the directory `parent`: a file or link by itself, a directory with
// everything in it, opened with O_NOFOLLOW so that no link is ever walked through.
std::error_code remove_entry_at(int parent, const char* name) {
  // An entry that is already gone counts as removed. A directory fails here with EISDIR, which
  // leads to the walk below.
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR) return last_error();
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return last_error();
  // On success the stream takes over `fd`, and closing the stream closes it too.
  OwnedDir dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return last_error();
  }
  std::error_code first;
  // Entries removed while the stream reads on may be listed again or not; a second pass
  // catches what the first one missed.
  for (int pass = 0; pass < 2; ++pass) {
    ::rewinddir(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view child = entry->d_name;
      if (child == "." || child == "..") continue;
      // The remaining children are still tried after an error. The remembered one is returned only
      // if the directory is still not empty after the second pass.
      if (std::error_code error = remove_entry_at(::dirfd(dir.get()), entry->d_name); error && !first) first = error;
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0) return {};
    // Only a directory that still has entries gets another pass; a different error ends the
    // removal of this directory at once.
    if (errno != ENOTEMPTY && errno != EEXIST) return last_error();
  }
  return first ? first : last_error();
}

}  // namespace

std::error_code remove_bundle_tree(const fs::path& path) {
  // A bare name such as "bundle" has no parent part, so the current directory is opened for it.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::error_code{} : last_error();
  std::error_code error = remove_entry_at(fd, path.filename().c_str());
  ::close(fd);
  return error;
}

std::error_code move_bundle_directory(const fs::path& from, const fs::path& to) {
  return platform::error_code_of(platform::rename_no_replace(from, to));
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string canonical_text(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  return error ? path.string() : canonical.string();
}

}  // namespace quorex::folder_store
