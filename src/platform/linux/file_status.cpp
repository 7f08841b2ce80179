/*
 * Reads the status, link text and canonical path of file system entries, and lists folders in
 * batches of raw directory records. The free functions and the Directory methods share the same
 * helpers: the former resolve from the working directory, the latter from the open folder's
 * descriptor. Listing keeps its place in Directory::State, and each call to `next` uses up one or
 * more records of the current batch before asking the kernel for another. Errors are errno values.
 */
#include "platform/file_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/unique_fd.h"

namespace quorex::platform {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

FileKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symlink;
  return FileKind::other;
}

Result<FileStatus, int> statx_at(int dirfd, const char* name, Follow follow) {
  struct statx sx;
  int flags = AT_STATX_SYNC_AS_STAT | (follow == Follow::no ? AT_SYMLINK_NOFOLLOW : 0);
  if (::statx(dirfd, name, flags, kStatxMask, &sx) != 0) return fail(errno);
  FileStatus status;
  status.kind = kind_of_mode(sx.stx_mode);
  status.size = sx.stx_size;
  // statx marks in stx_mask what the file system really supplied. Birth time in particular is
  // often missing, and the field then keeps its default.
  if (sx.stx_mask & STATX_MTIME) status.modified = FileTime{sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  if (sx.stx_mask & STATX_BTIME) status.created = FileTime{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
  return status;
}

Result<std::string, int> readlink_at(int dirfd, const char* name) {
  std::string text(256, '\0');
  while (true) {
    ssize_t n = ::readlinkat(dirfd, name, text.data(), text.size());
    if (n < 0) return fail(errno);
    // A full buffer may mean a cut text. A link of 300 bytes fills the first 256, so the buffer
    // grows to 512 and the second read fits.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

std::optional<FileKind> kind_of_dirent(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::regular;
    case DT_DIR: return FileKind::directory;
    case DT_LNK: return FileKind::symlink;
    // Some file systems do not record the type in the folder; the empty result tells that apart
    // from `other`, and status_of can then settle it.
    case DT_UNKNOWN: return std::nullopt;
    default: return FileKind::other;
  }
}

}  // namespace

Result<FileStatus, int> file_status(const std::string& path, Follow follow) {
  return statx_at(AT_FDCWD, path.c_str(), follow);
}

Result<std::string, int> read_link_text(const std::string& path) { return readlink_at(AT_FDCWD, path.c_str()); }

// Needs the path to exist, since realpath resolves every component.
Result<std::string, int> canonical_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail(errno);
  std::string out(resolved);
  // realpath allocated the text with malloc because it was given no buffer.
  std::free(resolved);
  return out;
}

// Bytes from `offset` to `filled` are records not yet returned. `ended` is set at the end of the
// folder or on a failed read, and from then on `next` gives the empty result.
struct Directory::State {
  UniqueFd fd;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t filled = 0;
  std::size_t offset = 0;
  bool ended = false;
};

// The special members are defined here because State must be a complete type where its unique_ptr
// is destroyed.
Directory::Directory(std::unique_ptr<State> state) : state_(std::move(state)) {}
Directory::Directory(Directory&&) noexcept = default;
Directory& Directory::operator=(Directory&&) noexcept = default;
Directory::~Directory() = default;

Result<Directory, int> Directory::open(const std::string& path, std::size_t batch_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  auto state = std::make_unique<State>();
  state->fd = UniqueFd(fd);
  // getdents64 fails with EINVAL if not even one record fits, so a request for 100 bytes is raised
  // to 4096.
  state->capacity = batch_bytes < 4096 ? 4096 : batch_bytes;
  state->buffer = std::make_unique_for_overwrite<char[]>(state->capacity);
  return Directory(std::move(state));
}

// Returns an item, an empty optional at the end, or an error once. The name pointer put into an
// item lies in the batch buffer, which a later refill overwrites.
Result<std::optional<DirectoryItem>, int> Directory::next() {
  State& s = *state_;
  while (true) {
    if (s.offset >= s.filled) {
      if (s.ended) return std::optional<DirectoryItem>{};
      ssize_t n = ::getdents64(s.fd.get(), s.buffer.get(), s.capacity);
      if (n < 0) {
        if (errno == EINTR) continue;
        s.ended = true;
        return fail(errno);
      }
      if (n == 0) {
        s.ended = true;
        return std::optional<DirectoryItem>{};
      }
      s.filled = static_cast<std::size_t>(n);
      s.offset = 0;
    }
    auto* record = reinterpret_cast<const dirent64*>(s.buffer.get() + s.offset);
    // Records vary in length, so the step is the record's own size. It is taken before the test
    // below, or skipping "." would loop forever.
    s.offset += record->d_reclen;
    const char* name = record->d_name;
    // Drops exactly "." and ".."; names such as ".a" or "..a" are kept.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    return std::optional<DirectoryItem>{DirectoryItem{name, std::strlen(name), kind_of_dirent(record->d_type)}};
  }
}

// `name` is looked up from the open descriptor, so it still finds the entry after the folder
// itself was renamed.
Result<FileStatus, int> Directory::status_of(const char* name, Follow follow) const {
  return statx_at(state_->fd.get(), name, follow);
}

Result<std::string, int> Directory::link_text_of(const char* name) const {
  return readlink_at(state_->fd.get(), name);
}

// Moves an entry between two open folders and fails with EEXIST if the new name is taken, even by
// a dangling link.
Result<void, int> Directory::move_to(const char* name, const Directory& folder, const char* new_name) const {
  const int from = state_->fd.get();
  const int to = folder.state_->fd.get();
  if (::renameat2(from, name, to, new_name, RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail(errno);
  // File systems without RENAME_NOREPLACE: refuse a visible target, then rename.
  const int original = errno;
  struct stat info {};
  if (::fstatat(to, new_name, &info, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST);
  if (::renameat(from, name, to, new_name) == 0) return {};
  return fail(errno == EINVAL ? original : errno);
}

}  // namespace quorex::platform
