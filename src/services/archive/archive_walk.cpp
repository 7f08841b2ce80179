#include "services/archive/archive_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

FileIdentity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

namespace {

using platform::UniqueFd;

class Walk {
 public:
  Walk(PackSink& sink, CompressFormat format, std::vector<FileIdentity> skipped)
      : sink_(sink), format_(format), skipped_(std::move(skipped)) {}

  Status add_input(const fs::path& input) {
    std::string name = input.filename().string();
    if (name.empty()) name = input.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..") return {};  // a root has no name to store it under
    struct stat info {};
    if (::lstat(input.c_str(), &info) != 0 || is_skipped(info)) return {};
    if (S_ISLNK(info.st_mode)) return add_link(name, input, info);
    if (S_ISREG(info.st_mode)) return add_file(name, input, true);
    if (S_ISDIR(info.st_mode)) return add_folder(name, input, info);
    return {};
  }

  // Files, folders and links stored so far.
  std::size_t added() const { return added_; }

 private:
  bool is_skipped(const struct stat& info) const {
    return std::find(skipped_.begin(), skipped_.end(), identity_of(info)) != skipped_.end();
  }

  std::string says(std::string_view zip, std::string_view tar, const std::string& why) const {
    switch (format_) {
      case CompressFormat::Zip: return std::string(zip) + why;
      case CompressFormat::TarGz: return std::string(tar) + why;
      case CompressFormat::SevenZip: break;
    }
    return "Failed to create 7z archive: " + why;
  }

  Status add_file(const std::string& name, const fs::path& path, bool top_level) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0) return fail(says("Failed to open file: ", "Failed to add file: ", io_error_text(errno)));
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {};  // replaced since it was looked at
    if (auto begun = sink_.begin_file(name, opened); !begun) {
      if (format_ == CompressFormat::Zip && top_level) return fail("Failed to add file " + name + ": " + begun.error());
      return fail(says("Failed to add file: ", "Failed to add file: ", begun.error()));
    }
    std::vector<char>& buffer = buffer_;
    auto left = static_cast<std::uint64_t>(opened.st_size);
    while (left > 0) {
      const ssize_t n = ::read(fd.get(), buffer.data(), std::min<std::uint64_t>(buffer.size(), left));
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(says("Failed to read file: ", "Failed to add file: ", io_error_text(errno)));
      }
      if (n == 0) break;  // shrank since it was looked at; the sink pads the rest
      if (auto added = sink_.add_data(buffer.data(), static_cast<std::size_t>(n)); !added) {
        return fail(says("Failed to write to archive: ", "Failed to add file: ", added.error()));
      }
      left -= static_cast<std::uint64_t>(n);
    }
    if (auto ended = sink_.end_file(); !ended) {
      return fail(says("Failed to write to archive: ", "Failed to add file: ", ended.error()));
    }
    ++added_;
    return {};
  }

  Status add_link(const std::string& name, const fs::path& path, const struct stat& info) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};  // replaced since it was looked at
    if (auto added = sink_.add_link(name, info, target.string()); !added) {
      return fail(says("Failed to add file: ", "Failed to add file: ", added.error()));
    }
    ++added_;
    return {};
  }

  Status add_folder(const std::string& name, const fs::path& path, const struct stat& info) {
    const FileIdentity self = identity_of(info);
    if (std::find(walk_.begin(), walk_.end(), self) != walk_.end()) return {};  // met again (a bind mount): a loop
    if (auto added = sink_.add_folder(name, info); !added) {
      return fail(says("Failed to add directory: ", "Failed to add directory: ", added.error()));
    }
    ++added_;
    OwnedDir dir(::opendir(path.c_str()));
    if (!dir) return fail(says("Failed to walk directory: ", "Failed to add directory: ", io_error_text(errno)));
    std::vector<std::string> names;
    errno = 0;
    while (dirent* item = ::readdir(dir.get())) {
      const std::string_view child = item->d_name;
      if (child != "." && child != "..") names.emplace_back(child);
    }
    if (errno != 0) return fail(says("Failed to walk directory: ", "Failed to add directory: ", io_error_text(errno)));
    dir.reset();
    std::sort(names.begin(), names.end());
    walk_.push_back(self);
    for (const std::string& child : names) {
      const fs::path child_path = path / child;
      struct stat child_info {};
      // A link is stored as a link: what it leads to may lie outside what was chosen.
      if (::lstat(child_path.c_str(), &child_info) != 0 || is_skipped(child_info)) continue;
      const std::string child_name = name + "/" + child;
      if (S_ISLNK(child_info.st_mode)) {
        QX_TRY_VOID(add_link(child_name, child_path, child_info));
      } else if (S_ISDIR(child_info.st_mode)) {
        QX_TRY_VOID(add_folder(child_name, child_path, child_info));
      } else if (S_ISREG(child_info.st_mode)) {
        QX_TRY_VOID(add_file(child_name, child_path, false));
      }
    }
    walk_.pop_back();
    return {};
  }

  PackSink& sink_;
  CompressFormat format_;
  std::vector<FileIdentity> skipped_;
  std::vector<FileIdentity> walk_;
  std::size_t added_ = 0;
  std::vector<char> buffer_ = std::vector<char>(256 * 1024);  // one for every file: a fresh one per file cost more than the packing
};

}  // namespace

Status pack_inputs(const std::vector<std::string>& paths, PackSink& sink, CompressFormat format,
                   std::vector<FileIdentity> skipped) {
  Walk walk(sink, format, std::move(skipped));
  for (const std::string& path : paths) QX_TRY_VOID(walk.add_input(path));
  // A pipe, a device or a vanished path stores nothing: an empty archive is no answer.
  if (walk.added() == 0) return fail(std::string(kNothingToCompress));
  return {};
}

}  // namespace quorex::services::archive
