/*
 * Renames, copies, creates and syncs file system entries through Linux system calls, with a
 * failure returned as its errno value. The renames differ in what they demand of the target:
 * absent, present or either. Where the file system lacks the atomic flag, the stricter two fall
 * back to a check followed by a plain rename. Copies are split by kind of entry, so a caller picks
 * the function for a regular file, a link or a special file, and each refuses the other kinds.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/staged_name.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"
#include "platform/staged_file.h"

namespace quorex::platform {

namespace {

// Call it straight after the failed call, before anything else can change errno. In `return
// last_error()` the value is taken before the locals are destroyed, so closing a descriptor on the
// way out does not disturb it.
tl::unexpected<int> last_error() { return tl::unexpected<int>(errno); }

// Copies what is left of `in` into `out`: in-kernel where the file systems allow it (which
// may share extents), else through a buffer.
FsStatus copy_contents(int in, int out) {
  bool kernel = true;
  while (kernel) {
    // Null offsets make the kernel advance both descriptors' own positions, which is what lets the
    // buffered loop carry on in the right place. Each call asks for at most 1 GiB and may copy
    // less.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n == 0) return {};
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // These errors say that this pair of files or this kernel cannot do it, so the buffer is
    // tried. Others, such as ENOSPC or EIO, end the copy.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
      return last_error();
    }
    kernel = false;  // nothing was copied by the failed call; go on from the current offsets
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (write_all(out, {buffer.data(), static_cast<std::size_t>(n)}) != 0) return last_error();
  }
}

}  // namespace

FsStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // File systems without RENAME_NOREPLACE: refuse a visible target, then rename.
  int original = errno;
  // lstat, not stat: a dangling link at `to` also counts as a taken name.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return tl::unexpected<int>(EEXIST);
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  // EINVAL from both calls, as when a folder is moved into itself, returns the first error; any
  // other failure, such as EACCES, is reported as the plain rename gave it.
  return tl::unexpected<int>(errno == EINVAL ? original : errno);
}

FsStatus rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return last_error();
}

// Replaces `to` only if something is there: the exchange fails with ENOENT for a missing target,
// and the lstat in the fallback keeps the same rule.
FsStatus rename_over_present(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    // `from` names the replaced entry now.
    ::unlink(from.c_str());
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  struct stat info {};
  if (::lstat(to.c_str(), &info) != 0) return last_error();
  return rename_replacing(from, to);
}

FsStatus copy_file(const std::filesystem::path& from, const std::filesystem::path& to, Sync sync) {
  // Non-blocking, so that a FIFO cannot hang the copy; it is refused below.
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  // A symbolic link as the source ends here with ELOOP because of O_NOFOLLOW; copy_link is the one
  // for links.
  if (!in) return last_error();
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return last_error();
  if (S_ISDIR(info.st_mode)) return tl::unexpected<int>(EISDIR);
  if (!S_ISREG(info.st_mode)) return tl::unexpected<int>(EOPNOTSUPP);
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  // A taken name is refused before any byte is copied; the link below settles a race.
  if (struct stat there {}; ::lstat(to.c_str(), &there) == 0) return tl::unexpected<int>(EEXIST);
  // A bare name such as "b.txt" has no parent, so "." stands in. Staging in the target's own
  // folder keeps the final step within one file system.
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
  auto staged = StagedFile::create(folder, to.filename().native(), staged_kind::copy, info.st_mode & 07777);
  if (!staged) return tl::unexpected<int>(staged.error());
  QX_TRY_VOID(copy_contents(in.get(), staged->fd()));
  // Set again on the descriptor, since the umask can take bits from a mode given at creation.
  // 07777 keeps the permissions with set-user-ID, set-group-ID and sticky, and leaves out the file
  // type.
  if (::fchmod(staged->fd(), info.st_mode & 07777) != 0) return last_error();
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // Must follow the writes, which would move the modification time on; the fsync after it then
  // covers mode and times as well as the data.
  if (::futimens(staged->fd(), times) != 0) return last_error();
  if (sync == Sync::yes && ::fsync(staged->fd()) != 0) return last_error();
  // Only whole: the copy takes its name once every byte is written.
  return staged->publish(to, StagedFile::Replace::no);
}

FsStatus copy_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return last_error();
  if (!S_ISLNK(info.st_mode)) return tl::unexpected<int>(EINVAL);
  // One byte more than the link's length, so that a full read still leaves room: a size of 11
  // gives 12 bytes. A reported size of 0 gives 256.
  std::string text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
  while (true) {
    ssize_t n = ::readlink(from.c_str(), text.data(), text.size());
    if (n < 0) return last_error();
    // readlink cuts silently, so a completely filled buffer may hold only part of the text; it is
    // doubled and read again.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  if (::symlink(text.c_str(), to.c_str()) != 0) return last_error();
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  (void)::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return {};
}

FsStatus copy_special_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return last_error();
  const mode_t kind = info.st_mode & S_IFMT;
  if (kind != S_IFIFO && kind != S_IFSOCK && kind != S_IFCHR && kind != S_IFBLK) return tl::unexpected<int>(EOPNOTSUPP);
  // Only device nodes carry a device number.
  const dev_t device = kind == S_IFCHR || kind == S_IFBLK ? info.st_rdev : 0;
  if (::mknod(to.c_str(), kind | (info.st_mode & 07777), device) != 0) return last_error();
  return {};
}

// Works for folders too, where fsync makes new or renamed entries durable.
FsStatus sync_path(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return last_error();
  if (::fsync(fd.get()) != 0) return last_error();
  return {};
}

FsStatus make_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  return last_error();
}

// `target` is stored as text and need not exist.
FsStatus make_symlink(const std::filesystem::path& target, const std::filesystem::path& at) {
  if (::symlink(target.c_str(), at.c_str()) == 0) return {};
  return last_error();
}

}  // namespace quorex::platform
