#include "services/archive/archive_compress.h"

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/utf8.h"
#include "services/archive/libarchive_handle.h"
#include "platform/file_ops.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Unlinks the temporary file unless it was moved into place.
class TemporaryOutput {
 public:
  TemporaryOutput(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  Status keep_as(const fs::path& output, bool overwrite) {
    if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) return fail(io_error_text(errno));
    if (overwrite) {
      if (::rename(path_.c_str(), output.c_str()) != 0) return fail(io_error_text(errno));
    } else if (auto moved = platform::rename_no_replace(path_, output); !moved) {
      return fail(moved.error() == EEXIST ? already_exists(output) : io_error_text(moved.error()));
    }
    kept_ = true;
    return {};
  }
  static std::string already_exists(const fs::path& output) {
    return to_utf8_lossy(output.string()) + " already exists";
  }

 private:
  fs::path path_;
  int fd_;
  bool kept_ = false;
};

using platform::UniqueFd;

class Packer {
 public:
  Packer(struct archive* writer, CompressFormat format, std::vector<Identity> skipped)
      : writer_(writer), format_(format), skipped_(std::move(skipped)), now_(std::time(nullptr)) {}

  Status add_input(const fs::path& input) {
    std::string name = input.filename().string();
    if (name.empty()) name = input.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..") return {};  // a root has no name to store it under
    struct stat info {};
    if (::lstat(input.c_str(), &info) != 0 || is_skipped(info)) return {};
    if (S_ISLNK(info.st_mode)) return add_link(name, input, info);
    if (S_ISREG(info.st_mode)) return add_file(name, input, info, true);
    if (S_ISDIR(info.st_mode)) return add_folder(name, input, info);
    return {};
  }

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

  void describe(archive_entry* entry, const std::string& name, const struct stat& info, bool folder) const {
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    if (format_ == CompressFormat::Zip) {
      // ZIP entries carry the time of archiving and no permissions of their own.
      archive_entry_set_perm(entry, folder ? 0755 : 0644);
      archive_entry_set_mtime(entry, now_, 0);
    } else {
      archive_entry_set_perm(entry, info.st_mode & 0777);
      archive_entry_set_mtime(entry, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
      archive_entry_set_uid(entry, info.st_uid);
      archive_entry_set_gid(entry, info.st_gid);
    }
    archive_entry_set_size(entry, folder ? 0 : info.st_size);
  }

  Status add_file(const std::string& name, const fs::path& path, const struct stat&, bool top_level) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0) return fail(says("Failed to open file: ", "Failed to add file: ", io_error_text(errno)));
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {};  // replaced since it was looked at
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name, opened, false);
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN) {
      const std::string why = archive_error_text(writer_);
      if (format_ == CompressFormat::Zip && top_level) return fail("Failed to add file " + name + ": " + why);
      return fail(says("Failed to add file: ", "Failed to add file: ", why));
    }
    std::vector<char>& buffer = buffer_;
    auto left = static_cast<std::uint64_t>(opened.st_size);
    while (left > 0) {
      const ssize_t n = ::read(fd.get(), buffer.data(), std::min<std::uint64_t>(buffer.size(), left));
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(says("Failed to read file: ", "Failed to add file: ", io_error_text(errno)));
      }
      if (n == 0) break;  // shrank since it was looked at; the writer pads the rest
      if (archive_write_data(writer_, buffer.data(), static_cast<std::size_t>(n)) < 0) {
        return fail(says("Failed to write to archive: ", "Failed to add file: ", archive_error_text(writer_)));
      }
      left -= static_cast<std::uint64_t>(n);
    }
    if (archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
      return fail(says("Failed to write to archive: ", "Failed to add file: ", archive_error_text(writer_)));
    }
    return {};
  }

  Status add_link(const std::string& name, const fs::path& path, const struct stat& info) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};  // replaced since it was looked at
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name, info, false);
    archive_entry_set_filetype(entry.get(), AE_IFLNK);
    archive_entry_set_perm(entry.get(), 0777);
    archive_entry_set_size(entry.get(), 0);
    archive_entry_set_symlink(entry.get(), target.c_str());
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN || archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
      return fail(says("Failed to add file: ", "Failed to add file: ", archive_error_text(writer_)));
    }
    return {};
  }

  Status add_folder(const std::string& name, const fs::path& path, const struct stat& info) {
    const Identity self = identity_of(info);
    if (std::find(walk_.begin(), walk_.end(), self) != walk_.end()) return {};  // met again (a bind mount): a loop
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name + "/", info, true);
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN ||
        archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
      return fail(says("Failed to add directory: ", "Failed to add directory: ", archive_error_text(writer_)));
    }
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
        QX_TRY_VOID(add_file(child_name, child_path, child_info, false));
      }
    }
    walk_.pop_back();
    return {};
  }

  struct archive* writer_;
  CompressFormat format_;
  std::vector<Identity> skipped_;
  std::vector<Identity> walk_;
  std::time_t now_;
  std::vector<char> buffer_ = std::vector<char>(256 * 1024);  // one for every file: a fresh one per file cost more than the packing
};

// libarchive sets up and frees a deflate state for every ZIP entry; with glibc's default top
// pad each of them grew the heap and trimmed it again, which made small files 20 times slower.
void keep_heap_top_padded() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_TOP_PAD, 4 << 20); });
}

Status configure(struct archive* writer, CompressFormat format, const std::optional<std::string>& password) {
  int status = ARCHIVE_OK;
  switch (format) {
    case CompressFormat::Zip:
      status = archive_write_set_format_zip(writer);
      if (status == ARCHIVE_OK) status = archive_write_set_format_option(writer, "zip", "compression", "deflate");
      if (status == ARCHIVE_OK && password) {
        status = archive_write_set_passphrase(writer, password->c_str());
        if (status == ARCHIVE_OK) status = archive_write_set_format_option(writer, "zip", "encryption", "aes256");
      }
      break;
    case CompressFormat::TarGz:
      status = archive_write_set_format_pax_restricted(writer);
      if (status == ARCHIVE_OK) status = archive_write_add_filter_gzip(writer);
      if (status == ARCHIVE_OK) status = archive_write_set_filter_option(writer, "gzip", "compression-level", "6");
      break;
    case CompressFormat::SevenZip:
      status = archive_write_set_format_7zip(writer);
      if (status == ARCHIVE_OK) status = archive_write_set_format_option(writer, "7zip", "compression", "lzma2");
      // 7-Zip's own default level (-mx5); libarchive's is 6, slower for a near-equal size.
      if (status == ARCHIVE_OK) status = archive_write_set_format_option(writer, "7zip", "compression-level", "5");
      break;
  }
  if (status != ARCHIVE_OK) return fail(archive_error_text(writer));
  return {};
}

}  // namespace

std::optional<CompressFormat> parse_compress_format(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "zip") return CompressFormat::Zip;
  if (lower == "tar.gz" || lower == "tgz" || lower == "targz") return CompressFormat::TarGz;
  if (lower == "7z" || lower == "sevenz") return CompressFormat::SevenZip;
  return std::nullopt;
}

Result<std::string> archive_compress(const std::vector<std::string>& paths, const fs::path& output,
                                     CompressFormat format, const std::optional<std::string>& password, bool overwrite) {
  if (paths.empty()) return fail("No files to compress");
  if (password && format == CompressFormat::TarGz) return fail("TAR.GZ archives do not support passwords");
  if (password && format == CompressFormat::SevenZip) {
    return fail("Password-protected 7z creation is not yet supported. Use ZIP for password protection.");
  }
  const std::string create_failure =
      format == CompressFormat::SevenZip ? "Failed to create 7z archive: " : "Failed to create archive: ";
  struct stat existing {};
  if (!overwrite && ::lstat(output.c_str(), &existing) == 0) {
    return fail(create_failure + TemporaryOutput::already_exists(output));
  }
  fs::path parent = output.parent_path();
  if (parent.empty()) parent = ".";
  if (format == CompressFormat::SevenZip) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return fail(create_failure + io_error_text(error));
  }
  std::string pattern = (parent / ("." + output.filename().string() + ".quorex-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(create_failure + io_error_text(errno));
  TemporaryOutput temporary(pattern, fd);
  ::fchmod(fd, 0644);

  std::vector<Identity> skipped;
  struct stat info {};
  if (::fstat(fd, &info) == 0) skipped.push_back(identity_of(info));
  if (::stat(output.c_str(), &info) == 0) skipped.push_back(identity_of(info));

  keep_heap_top_padded();
  WriteArchive writer(archive_write_new());
  if (!writer) return fail(create_failure + "out of memory");
  QX_TRY_VOID(configure(writer.get(), format, password).map_error([&](std::string why) { return create_failure + why; }));
  if (archive_write_open_fd(writer.get(), fd) != ARCHIVE_OK) return fail(create_failure + archive_error_text(writer.get()));

  Packer packer(writer.get(), format, std::move(skipped));
  for (const std::string& path : paths) QX_TRY_VOID(packer.add_input(path));
  const std::string finish_failure =
      format == CompressFormat::SevenZip ? "Failed to create 7z archive: " : "Failed to finalize archive: ";
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return fail(finish_failure + archive_error_text(writer.get()));
  if (auto kept = temporary.keep_as(output, overwrite); !kept) return fail(finish_failure + kept.error());
  return to_utf8_lossy(output.string());
}

}  // namespace quorex::services::archive
