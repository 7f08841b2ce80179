#include "services/archive/confined_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <stdio.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/staged_name.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

using platform::UniqueFd;

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string failure(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + io_error_text(error);
}

// The folder `name` inside `parent`, made when missing; whatever else stands there, a link
// included, is removed first, so nothing is ever written through it.
Result<UniqueFd> enter_folder(int parent, const std::string& name, const std::string& shown) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0) return fd;
    const int error = errno;
    if (error == ELOOP || error == ENOTDIR) {
      if (::unlinkat(parent, name.c_str(), 0) != 0) return fail(failure("Failed to replace", shown, errno));
    } else if (error != ENOENT) {
      return fail(failure("Failed to open", shown, error));
    }
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
      return fail(failure("Failed to create directory", shown, errno));
    }
  }
  return fail(failure("Failed to create directory", shown, EEXIST));
}

// The folder that holds `path` (safe and relative) inside the destination.
Result<UniqueFd> enter_parent(int root_fd, const std::vector<std::string>& parts) {
  UniqueFd current(::dup(root_fd));
  if (current.get() < 0) return fail(failure("Failed to open", ".", errno));
  std::string shown;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    shown += (shown.empty() ? "" : "/") + parts[i];
    current = QX_TRY(enter_folder(current.get(), parts[i], shown));
  }
  return current;
}

// An extraction's private folder: a staged name of kind "extract", or the name earlier
// versions gave it (".quorex-extract-" + a UUID).
bool is_extraction_staging(std::string_view name) {
  if (auto staged = parse_staged_name(name)) return staged->kind == staged_kind::extract;
  return name.starts_with(".quorex-extract-");
}

// True when no folder on the way to `path` inside the staging folder is a link.
bool staged_without_links(const fs::path& staging, const std::vector<std::string>& parts) {
  fs::path at = staging;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at /= parts[i];
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

}  // namespace

Staging::~Staging() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
  if (!record_.empty()) fs::remove(record_, ignored);
}

namespace {

// A durable file in `folder` holding `text`; answers its path.
Result<fs::path> write_record(const fs::path& folder, const std::string& text) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(failure("Failed to create", folder.string(), error.value()));
  // The temporary sibling never ends in ".extract", so recovery never takes a half-written one.
  const fs::path record = folder / temporary_name("", ".extract");
  QX_TRY_VOID(write_file_durably(record, text, staged_name(record.filename().native(), staged_kind::save), 0600));
  return record;
}

}  // namespace

Result<Staging> make_extraction_staging(const fs::path& parent, std::string_view target_name,
                                        const fs::path& journal_folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = parent / staged_name(target_name, staged_kind::extract);
    fs::path record;
    if (!journal_folder.empty()) record = QX_TRY(write_record(journal_folder, fs::absolute(path).string()));
    if (::mkdir(path.c_str(), 0700) == 0) return Staging(path, record);
    const int error = errno;
    if (!record.empty()) ::unlink(record.c_str());
    if (error != EEXIST) return fail(failure("Failed to create staging folder in", parent.string(), error));
  }
  return fail(failure("Failed to create staging folder in", parent.string(), EEXIST));
}

std::vector<std::string> recover_extractions(const fs::path& journal_folder) {
  std::vector<std::string> problems;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(journal_folder, error)) {
    const fs::path record = item.path();
    if (record.extension() != ".extract") continue;
    std::string text(4096, '\0');
    UniqueFd fd(::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const ssize_t n = fd.get() >= 0 ? ::read(fd.get(), text.data(), text.size()) : -1;
    if (n < 0) {
      problems.push_back(failure("Failed to read", record.string(), errno));
      continue;
    }
    text.resize(static_cast<std::size_t>(n));
    const fs::path staging(text);
    struct stat info {};
    // Only ever a private folder of ours: a record that names anything else removes nothing.
    if (staging.is_absolute() && is_extraction_staging(staging.filename().native()) &&
        ::lstat(staging.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      std::error_code removed;
      fs::remove_all(staging, removed);
      if (removed) {
        problems.push_back(failure("Failed to remove", staging.string(), removed.value()));
        continue;
      }
    }
    ::unlink(record.c_str());
  }
  return problems;
}

Result<Staging> make_staging_folder(const fs::path& parent, std::string_view target_name) {
  const fs::path path = parent / staged_name(target_name, staged_kind::extract);
  if (::mkdir(path.c_str(), 0700) != 0) return fail(failure("Failed to create staging folder in", parent.string(), errno));
  return Staging(path);
}

Result<std::uint64_t> move_staged_items(const Staging& staging, int root_fd, const std::set<std::string>& allowed,
                                        const LinkAllowed& link_allowed) {
  std::uint64_t moved = 0;
  for (const std::string& path : allowed) {
    const auto parts = components(path);
    if (parts.empty() || !staged_without_links(staging.path(), parts)) continue;
    const fs::path source = staging.path() / path;
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      const fs::path target = fs::read_symlink(source, error);
      if (error || !link_allowed(path, target.string())) continue;
    } else if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
      continue;  // devices, FIFOs, sockets
    }
    UniqueFd parent = QX_TRY(enter_parent(root_fd, parts));
    const std::string& leaf = parts.back();
    if (S_ISDIR(info.st_mode)) {
      QX_TRY(enter_folder(parent.get(), leaf, path));
      continue;
    }
    // rename replaces a file or a link standing there, never what a link points at.
    if (::renameat(AT_FDCWD, source.c_str(), parent.get(), leaf.c_str()) != 0) {
      return fail(failure("Failed to move into place", path, errno));
    }
    if (S_ISREG(info.st_mode)) ::fchmodat(parent.get(), leaf.c_str(), info.st_mode & 0777, 0);
    ++moved;
  }
  return moved;
}

namespace {

// renameat2 without replacing; file systems that lack RENAME_NOREPLACE get a visible-target test.
int rename_no_replace_at(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat info {};
  if (::fstatat(to_dir, to, &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

Result<std::vector<std::string>> sorted_names(int dir_fd, const std::string& shown) {
  UniqueFd copy(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (copy.get() < 0) return fail(failure("Failed to open", shown, errno));
  OwnedDir dir(::fdopendir(copy.get()));
  if (!dir) return fail(failure("Failed to open", shown, errno));
  (void)copy.release();  // the stream owns it now
  std::vector<std::string> names;
  errno = 0;
  while (dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return fail(failure("Failed to read", shown, errno));
  std::sort(names.begin(), names.end());
  return names;
}

// How deep a merge goes: each level holds two descriptors and a stack frame.
constexpr int kMaxMergeDepth = 256;

// Items that are not folders in the staged folder `dir_fd`, counted without following links.
std::uint64_t count_items(int dir_fd, int depth = 0) {
  auto names = sorted_names(dir_fd, ".");
  if (!names) return 0;
  std::uint64_t count = 0;
  for (const auto& name : *names) {
    UniqueFd child(depth < kMaxMergeDepth ? ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                          : -1);
    count += child.get() >= 0 ? count_items(child.get(), depth + 1) : 1;
  }
  return count;
}

std::optional<std::string> link_text(int dir_fd, const std::string& name) {
  std::string text(256, '\0');
  while (true) {
    const ssize_t n = ::readlinkat(dir_fd, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    if (text.size() >= 65536) return std::nullopt;
    text.resize(text.size() * 2);
  }
}

class Merge {
 public:
  Merge(int dest_fd, const LinkAllowed& link_allowed) : dest_fd_(dest_fd), link_allowed_(link_allowed) {}

  Status folder(int from, int to, const std::string& prefix, int depth = 0) {
    if (depth > kMaxMergeDepth) return fail("Failed to merge " + prefix + ": folders are nested too deeply");
    const auto names = QX_TRY(sorted_names(from, prefix.empty() ? "." : prefix));
    for (const std::string& name : names) {
      const std::string path = prefix + name;
      struct stat info {};
      if (::fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(failure("Failed to read", path, errno));
      if (S_ISDIR(info.st_mode)) {
        QX_TRY_VOID(subfolder(from, to, name, path, info, depth));
        continue;
      }
      std::string target;
      if (S_ISLNK(info.st_mode)) {
        const auto read = link_text(from, name);
        if (read) target = *read;
        if (!read || !link_allowed_(path, target)) {
          ++left_behind_;
          continue;
        }
      }
      const int error = rename_no_replace_at(from, name.c_str(), to, name.c_str());
      if (error == EEXIST) {
        ++left_behind_;
        continue;
      }
      if (error != 0) return fail(failure("Failed to move into place", path, error));
      placed_.push_back(path);
      if (S_ISLNK(info.st_mode)) links_.emplace_back(path, target);
    }
    return {};
  }

  // A link checked when it was moved may lead outside through a link moved after it.
  void recheck_links() {
    for (const auto& [path, target] : links_) {
      if (link_allowed_(path, target)) continue;
      if (::unlinkat(dest_fd_, path.c_str(), 0) == 0) {
        std::erase(placed_, path);
        ++left_behind_;
      }
    }
  }

  void take_back() {
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) ::unlinkat(dest_fd_, it->c_str(), 0);
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) ::unlinkat(dest_fd_, it->c_str(), AT_REMOVEDIR);
  }

  std::uint64_t left_behind() const { return left_behind_; }

 private:
  Status subfolder(int from, int to, const std::string& name, const std::string& path, const struct stat& info,
                   int depth) {
    UniqueFd source(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0) return fail(failure("Failed to open", path, errno));
    UniqueFd target(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bool made = false;
    if (target.get() < 0 && errno == ENOENT) {
      // Made private and given the archive's mode once filled, so a mode without access cannot stop the filling.
      if (::mkdirat(to, name.c_str(), 0700) != 0) return fail(failure("Failed to create directory", path, errno));
      created_.push_back(path);
      made = true;
      target = UniqueFd(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (target.get() < 0) {
      if (errno != ELOOP && errno != ENOTDIR) return fail(failure("Failed to open", path, errno));
      left_behind_ += count_items(source.get());  // a file or a link stands there: nothing goes through it
      return {};
    }
    QX_TRY_VOID(folder(source.get(), target.get(), path + "/", depth + 1));
    if (made) ::fchmod(target.get(), info.st_mode & 0777);
    return {};
  }

  int dest_fd_;
  const LinkAllowed& link_allowed_;
  std::vector<std::string> placed_;
  std::vector<std::string> created_;
  std::vector<std::pair<std::string, std::string>> links_;
  std::uint64_t left_behind_ = 0;
};

}  // namespace

Result<std::string> publish_staging(Staging& staging, int parent_fd, const std::string& stem, bool numbered) {
  constexpr int kLastNumber = 10000;
  for (int number = 1; number <= kLastNumber; ++number) {
    const std::string name = number == 1 ? stem : fmt::format("{} ({})", stem, number);
    const int error = rename_no_replace_at(AT_FDCWD, staging.path().c_str(), parent_fd, name.c_str());
    if (error == 0) {
      staging.release();
      return name;
    }
    if (error != EEXIST && error != ENOTEMPTY) return fail(failure("Failed to create destination", name, error));
    if (!numbered) return fail(failure("Failed to create destination", name, EEXIST));
  }
  return fail(fmt::format("Failed to create destination: every name from {} to {} ({}) is taken", stem, stem,
                          kLastNumber));
}

Result<std::uint64_t> merge_staging(const Staging& staging, int dest_fd, const LinkAllowed& link_allowed) {
  UniqueFd from(::open(staging.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from.get() < 0) return fail(failure("Failed to open", staging.path().string(), errno));
  Merge merge(dest_fd, link_allowed);
  if (auto done = merge.folder(from.get(), dest_fd, ""); !done) {
    merge.take_back();
    return fail(done.error());
  }
  merge.recheck_links();
  return merge.left_behind();
}

}  // namespace quorex::services::archive
