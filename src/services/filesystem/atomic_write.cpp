/*
 * Replaces a file whole by moving a finished staged file over it. write_target turns the caller's
 * path into the folder and name to write, following or refusing a last link. replace_file_contents
 * and move_into_place then share finish_replacement, which runs mode, sync, move and folder sync
 * in that order. Failures travel as a ReplaceFailure and become text in atomic_write_message. The
 * writers take no lock themselves: a caller that compares a revision first holds a WriteTargetLock
 * across the check and the write.
 */
#include "services/filesystem/atomic_write.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "core/blake3_hash.h"
#include "core/io_error.h"
#include "core/staged_name.h"
#include "core/utf8.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"
#include "services/filesystem/staged_settle.h"

namespace quorex::services {

namespace {

using platform::UniqueFd;

struct SplitPath {
  std::string parent;
  std::string name;
};

// The parent folder and last name of an absolute path; trailing "/" and "/." are dropped.
// Fails for the root (no parent) and for a last component of ".." (no name).
Result<SplitPath, ReplaceFailure::Step> split_path(std::string_view path) {
  // The two endings can alternate, so the loop runs until neither is left: "/a//b/." becomes
  // "/a//b", which gives the name "b" and the parent "/a". The size tests keep a lone "/" from
  // shrinking to nothing.
  while (true) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const auto slash = path.rfind('/');
  // A bare name such as "notes.txt" has no slash and also ends as NoParent, rather than being
  // taken from the working folder.
  if (path.empty() || path.find_first_not_of('/') == std::string_view::npos || slash == std::string_view::npos) {
    return tl::unexpected(ReplaceFailure::Step::NoParent);
  }
  std::string_view name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
    return tl::unexpected(ReplaceFailure::Step::InvalidName);
  }
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // For "/a.txt" the text before the slash is empty, and the parent is the root itself.
  return SplitPath{parent.empty() ? std::string("/") : std::string(parent), std::string(name)};
}

std::string join(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// Follows symbolic links of the last component; stops at anything else, a missing entry
// included (a dangling link is written at the place it points to).
std::string follow_links(std::string path) {
  // The bound ends a link loop: after 40 hops the path returned may still name a link, which
  // write_target refuses as NotRegular with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer may be incomplete; the link's own path is returned instead.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string link(buffer, static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = std::move(link);
    } else {
      auto split = split_path(path);
      if (!split) return path;
      // A relative target counts from the link's folder: "/a/b" pointing to "../c" becomes
      // "/a/../c", and the ".." is left for the kernel to resolve.
      path = join(split->parent, link);
    }
  }
  return path;
}

Result<void, ReplaceFailure> failure(ReplaceFailure::Step step, int error) {
  return tl::unexpected(ReplaceFailure{step, error});
}

}  // namespace

std::string resolve_write_target(const std::string& path) {
  auto split = split_path(path);
  if (!split) return path;
  return follow_links(join(split->parent, split->name));
}

namespace {

constexpr std::size_t kSweptTargetsCap = 4096;

// Stale staged names come from a process that died, so one sweep per folder and run is enough.
bool first_write_this_run(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  std::lock_guard guard(mutex);
  // Emptying the set at the cap bounds its memory; the cost is that folders already swept are
  // swept again.
  if (swept.size() >= kSweptTargetsCap) swept.clear();
  return swept.insert(folder).second;
}

void remove_stale_temporaries(const SplitPath& split) {
  if (first_write_this_run(split.parent)) settle_staged_names(split.parent);
}

// The mode a new version takes: that of the file it replaces, when there is one (never that of
// a link's target).
std::optional<mode_t> replaced_mode(const std::string& target) {
  if (struct stat info {}; ::lstat(target.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    // The mask drops the file type bits: 0100644 gives 0644. Without a result the staged file
    // keeps the mode it was created with.
    return info.st_mode & 07777;
  }
  return std::nullopt;
}

// Mode, sync, the move over the target and the folder's sync; the staged file goes on failure.
Result<void, ReplaceFailure> finish_replacement(const SplitPath& split, platform::StagedFile& file, Replaces replaces) {
  using Step = ReplaceFailure::Step;
  const std::string target = join(split.parent, split.name);
  // Assigning an empty StagedFile lets go of the staged one in the caller's object. The error
  // comes by value, so it is read from errno before this cleanup can change it.
  auto abandon = [&](Step step, int error) {
    file = platform::StagedFile();
    return failure(step, error);
  };
  // Set before the move, so that a file replacing another appears at the target with its
  // permissions in place, and before the sync, so that the sync covers them.
  if (auto mode = replaced_mode(target); mode && ::fchmod(file.fd(), *mode) != 0) {
    return abandon(Step::Permissions, errno);
  }
  // The content must be on disk before the name points at it; moved first, a crash could leave the
  // target naming an empty or partial file.
  if (::fsync(file.fd()) != 0) return abandon(Step::Sync, errno);
  const auto replace = replaces == Replaces::CheckedFile ? platform::StagedFile::Replace::present
                                                         : platform::StagedFile::Replace::yes;
  if (auto placed = file.publish(target, replace); !placed) {
    // `present` demands an existing target, so ENOENT here means the checked file has left its
    // name. With Whatever the same error stays a Finalize failure.
    const bool gone = replaces == Replaces::CheckedFile && placed.error() == ENOENT;
    return abandon(gone ? Step::Gone : Step::Finalize, placed.error());
  }
  // The replacement counts once the folder entry is on disk too.
  UniqueFd folder(::open(split.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || ::fsync(folder.get()) != 0) return failure(Step::Finalize, errno);
  return {};
}

// Where the new version lands; what is there must be a regular file or nothing, since the
// move would put a regular file in the place of a pipe, a device or a link that never ends.
Result<SplitPath, ReplaceFailure> write_target(const std::string& path, LastLink links) {
  using Step = ReplaceFailure::Step;
  auto given = split_path(path);
  if (!given) return tl::unexpected(ReplaceFailure{given.error(), 0});
  const std::string named = join(given->parent, given->name);
  // No value means a regular file. A link still there after follow_links is marked by ELOOP and
  // file_type 0, which not_regular_cause words as a link loop; other kinds carry their type bits
  // and no errno.
  const auto refuse_other_kinds = [](const struct stat& info) -> std::optional<ReplaceFailure> {
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISLNK(info.st_mode)) return ReplaceFailure{Step::NotRegular, ELOOP, 0};
    return ReplaceFailure{Step::NotRegular, 0, static_cast<unsigned>(info.st_mode & S_IFMT)};
  };
  struct stat info {};
  if (links == LastLink::Refuse) {
    if (::lstat(named.c_str(), &info) == 0) {
      // Tested before refuse_other_kinds, which would report the link as a loop instead of
      // Step::Link.
      if (S_ISLNK(info.st_mode)) return tl::unexpected(ReplaceFailure{Step::Link, ELOOP});
      if (auto refused = refuse_other_kinds(info)) return tl::unexpected(*refused);
    }
    return *given;
  }
  const auto target = follow_links(named);
  if (::lstat(target.c_str(), &info) == 0) {
    if (auto refused = refuse_other_kinds(info)) return tl::unexpected(*refused);
  }
  // Split again, since following a link can change both folder and name; a file staged beside the
  // link could be on another file system than its target.
  auto split = split_path(target);
  if (!split) return tl::unexpected(ReplaceFailure{split.error(), 0});
  return *split;
}

}  // namespace

std::string not_regular_cause(const ReplaceFailure& failure) {
  switch (failure.file_type) {
    case S_IFIFO: return "it is a named pipe, not a regular file";
    case S_IFCHR: return "it is a character device, not a regular file";
    case S_IFBLK: return "it is a block device, not a regular file";
    case S_IFSOCK: return "it is a socket, not a regular file";
    case S_IFDIR: return "it is a folder, not a regular file";
    default: return "it is a link loop, not a regular file";
  }
}

Result<void, ReplaceFailure> replace_file_contents(const std::string& path, std::string_view bytes,
                                                   LastLink links, Replaces replaces) {
  using Step = ReplaceFailure::Step;
  // The target is judged before anything is created, so a refused path leaves its folder
  // untouched.
  auto split = write_target(path, links);
  if (!split) return tl::unexpected(split.error());
  remove_stale_temporaries(*split);
  auto created = platform::StagedFile::create(split->parent, split->name, staged_kind::autosave, 0666);
  if (!created) return failure(Step::Create, created.error());
  if (int error = write_all(created->fd(), bytes); error != 0) return failure(Step::Write, error);
  return finish_replacement(*split, *created, replaces);
}

std::optional<StagingPlace> staging_place(const std::string& path) {
  // Uses the same write_target as move_into_place, so the caller stages in the folder the move
  // will use. A target that is not a regular file gives nothing too.
  auto split = write_target(path, LastLink::Follow);
  if (!split) return std::nullopt;
  return StagingPlace{split->parent, split->name, std::string(staged_kind::autosave)};
}

// `staged` is const but the StagedFile it points at is not: finish_replacement works on the
// caller's object and can empty it on failure.
Result<void, ReplaceFailure> move_into_place(const std::string& path, const StagedContent& staged,
                                             LastLink links, Replaces replaces) {
  using Step = ReplaceFailure::Step;
  auto split = write_target(path, links);
  if (!split) return tl::unexpected(split.error());
  if (staged.failure) return tl::unexpected(*staged.failure);
  if (staged.file == nullptr || !*staged.file) return failure(Step::Create, EBADF);
  remove_stale_temporaries(*split);
  return finish_replacement(*split, *staged.file, replaces);
}

// One per file being written. `users` counts the holder and the waiters; it is guarded by
// registry_mutex, not by `mutex`, and decides when the Entry is deleted.
struct WriteTargetLock::Entry {
  std::mutex mutex;
  int users = 0;
};

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// To be used only while registry_mutex is held.
std::map<std::string, WriteTargetLock::Entry*>& registry() {
  static std::map<std::string, WriteTargetLock::Entry*> entries;
  return entries;
}

std::string lock_key(const std::string& path) {
  const std::string target = resolve_write_target(path);
  auto split = split_path(target);
  if (!split) return target;
  // Only the parent is resolved, since the file itself may not exist yet. With "/l" linking to
  // "/d", both "/l/a" and "/d/a" give the key "/d/a". If this fails, the unresolved target is the
  // key.
  char* real = ::realpath(split->parent.c_str(), nullptr);
  if (real == nullptr) return target;
  std::string key = join(real, split->name);
  std::free(real);
  return key;
}

}  // namespace

WriteTargetLock::WriteTargetLock(const std::string& path) : key_(lock_key(path)) {
  {
    std::lock_guard guard(registry_mutex());
    auto& slot = registry()[key_];
    if (slot == nullptr) slot = new Entry;
    ++slot->users;
    entry_ = slot;
  }
  // Waits with the registry mutex released, so a long write holds back just the writers of its own
  // file. The count raised above keeps the Entry alive meanwhile. std::mutex is not recursive: a
  // thread must not lock a file it already holds.
  entry_->mutex.lock();
}

WriteTargetLock::~WriteTargetLock() {
  entry_->mutex.unlock();
  std::lock_guard guard(registry_mutex());
  // With a second writer waiting, the count falls from 2 to 1 and the Entry stays for it. At 0
  // nobody else has the pointer, as it is handed out under this same mutex. key_ was fixed at
  // construction, so the erase finds its entry even if links have changed since.
  if (--entry_->users == 0) {
    registry().erase(key_);
    delete entry_;
  }
}

std::string atomic_write_message(const std::string& path, const ReplaceFailure& failure) {
  using Step = ReplaceFailure::Step;
  switch (failure.step) {
    case Step::NoParent:
      return "File '" + path + "' has no parent directory";
    case Step::InvalidName:
      return "File '" + path + "' has an invalid name";
    case Step::NotRegular:
      return "Cannot save '" + path + "': " + not_regular_cause(failure);
    case Step::Link:
      return "Failed to write file '" + path + "': " + io_error_text(failure.error);
    case Step::Create:
      return "Failed to create autosave temp file: " + io_error_text(failure.error);
    case Step::Write:
      return "Failed to write autosave temp file: " + io_error_text(failure.error);
    case Step::Sync:
      return "Failed to sync autosave temp file: " + io_error_text(failure.error);
    case Step::Permissions:
      return "Failed to preserve file permissions: " + io_error_text(failure.error);
    case Step::Gone:
      return "File '" + path + "' was moved or deleted while it was saved";
    case Step::Finalize:
      break;
  }
  return "Failed to finalize autosave: " + io_error_text(failure.error);
}

Result<std::string> write_file_atomically(const std::string& path, std::string_view bytes, LastLink links) {
  auto written = replace_file_contents(path, bytes, links);
  if (!written) return fail(atomic_write_message(path, written.error()));
  // Hashed from the bytes in memory once the write has succeeded; the file is not read back.
  return blake3_hex(bytes);
}

}  // namespace quorex::services

namespace quorex::services {

Result<std::string> write_file_atomically(const std::string& path, const StagedContent& staged, LastLink links) {
  auto moved = move_into_place(path, staged, links);
  if (!moved) return fail(atomic_write_message(path, moved.error()));
  // Nothing is hashed here, so the revision stored with the staged content must be that of the
  // bytes staged.
  return staged.revision;
}

}  // namespace quorex::services
