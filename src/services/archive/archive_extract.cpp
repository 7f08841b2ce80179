#include "services/archive/archive_extract.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"
#include "core/utf8.h"
#include "services/archive/archive_kind.h"
#include "services/archive/archive_preview.h"
#include "services/archive/confined_folder.h"
#include "services/archive/extraction_budget.h"
#include "services/archive/libarchive_handle.h"
#include "services/archive/seven_zip_tool.h"
#include "services/archive/zip_directory.h"
#include "services/filesystem/staged_settle.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

// Unlinking only ever meets the archive's own earlier entries: the writer works in a private folder.
constexpr int kDiskFlags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS |
                           ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_UNLINK;

// The texts one family fails with.
struct Messages {
  Family family;
  bool with_password;
  std::string read_entry(std::size_t index, const std::string& why) const {
    switch (family) {
      case Family::Zip:
        return fmt::format("Failed to {} entry {}: {}", with_password ? "decrypt" : "read", index, why);
      default: return general(why);
    }
  }
  std::string create(bool is_dir, const std::string& why) const {
    if (family != Family::Zip) return general(why);
    return (is_dir ? "Failed to create directory: " : "Failed to create file: ") + why;
  }
  std::string write(const std::string& why) const {
    return family == Family::Zip ? "Failed to write file: " + why : general(why);
  }
  std::string open(const std::string& why) const {
    return family == Family::SevenZip ? general(why) : "Failed to open archive: " + why;
  }
  std::string general(const std::string& why) const {
    if (family == Family::SevenZip) return "Failed to extract 7z: " + why;
    return (tar_gz ? "Failed to extract tar.gz: " : "Failed to extract tar: ") + why;
  }
  bool tar_gz = false;
};

// Runs `work` on a thread of its own whose working folder is `folder`: libarchive's disk
// writer resolves names against the working folder, which the server's threads share.
template <class Work>
auto in_folder(int folder, Work&& work) -> decltype(work()) {
  std::optional<decltype(work())> out;
  std::thread thread([&] {
    if (::unshare(CLONE_FS) != 0 || ::fchdir(folder) != 0) {
      out.emplace(fail("Failed to create destination: " + io_error_text(errno)));
      return;
    }
    const Utf8NamesOnThisThread utf8_names;
    out.emplace(work());
  });
  thread.join();
  return std::move(*out);
}

bool is_inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

// A link is kept only when what it leads to, through the links already there, stays inside.
bool link_stays_inside(const fs::path& root, const std::string& link_path, const std::string& target) {
  const auto lexical = link_target_inside(link_path, target);
  if (!lexical) return false;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(root / fs::path(link_path).parent_path() / target, error);
  return !error && is_inside(root, resolved);
}

WriteArchive disk_writer(int flags) {
  WriteArchive writer(archive_write_disk_new());
  archive_write_disk_set_options(writer.get(), flags);
  return writer;
}

// What one extraction is held to.
struct Limits {
  ExtractionBudget& budget;
  const std::atomic_bool* cancelled;
  bool stopped() const { return cancelled != nullptr && cancelled->load(std::memory_order_relaxed); }
};

// True when `path` (safe and relative) is a regular file in the folder `root_fd`, reached
// through folders only: a hard link to anything else would be a second name for a link.
bool is_plain_file(int root_fd, const std::string& path) {
  platform::UniqueFd current(::dup(root_fd));
  std::size_t start = 0;
  while (current.get() >= 0) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) {
      struct stat info {};
      return ::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    current = platform::UniqueFd(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    start = slash + 1;
  }
  return false;
}

Result<std::uint64_t> extract_with_libarchive(const fs::path& archive, ListingKind kind, const fs::path& root, int root_fd,
                                              const std::optional<std::string>& password, const Messages& says,
                                              Limits limits) {
  auto reader = open_archive_reader(archive, kind, password);
  if (!reader) return fail(says.open(reader.error()));
  const bool is_tar = kind == ListingKind::Tar || kind == ListingKind::TarGz;
  WriteArchive writer = disk_writer(kDiskFlags | (is_tar ? ARCHIVE_EXTRACT_TIME : 0));
  std::uint64_t written = 0;
  std::vector<std::string> links;
  std::vector<std::string> hard_links;
  for (std::size_t index = 0;; ++index) {
    if (limits.stopped()) return fail(std::string(kExtractionCancelled));
    archive_entry* entry = nullptr;
    const int read = archive_read_next_header(reader->get(), &entry);
    if (read == ARCHIVE_EOF) break;
    if (read < ARCHIVE_WARN) return fail(says.read_entry(index, archive_error_text(reader->get())));
    const char* raw = archive_entry_pathname(entry);
    std::string name = raw != nullptr ? raw : "";
    if (kind == ListingKind::Zip) name = decode_zip_name(name, false);
    const auto path = is_tar ? tar_entry_path(name) : safe_entry_path(name);
    const auto type = archive_entry_filetype(entry);
    const bool is_dir = type == AE_IFDIR || name.ends_with('/') || name.ends_with('\\');
    bool keep = path.has_value() && !path->empty();
    const bool is_hardlink = archive_entry_hardlink(entry) != nullptr;
    if (keep && !is_dir && !is_hardlink && type != AE_IFREG && type != AE_IFLNK) keep = false;  // devices, FIFOs, sockets
    if (keep && is_hardlink) {
      const char* link = archive_entry_hardlink(entry);
      const auto target = is_tar ? tar_entry_path(link) : safe_entry_path(link);
      keep = target.has_value() && !target->empty() && is_plain_file(root_fd, *target);
      if (keep) archive_entry_set_hardlink(entry, target->c_str());
    } else if (keep && type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      keep = target != nullptr && link_stays_inside(root, *path, target);
    }
    if (!keep) continue;
    const la_int64_t declared = is_dir || !archive_entry_size_is_set(entry) ? 0 : archive_entry_size(entry);
    QX_TRY_VOID(limits.budget.admit(static_cast<std::uint64_t>(std::max<la_int64_t>(declared, 0))));
    archive_entry_set_pathname(entry, path->c_str());
    if (is_dir) archive_entry_set_filetype(entry, AE_IFDIR);
    // No set-id or sticky bit; a ZIP entry's own attributes are not applied at all.
    if (kind == ListingKind::Zip) {
      archive_entry_set_perm(entry, is_dir ? 0755 : 0644);
    } else {
      archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    }
    archive_entry_xattr_clear(entry);
    archive_entry_acl_clear(entry);
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return fail(says.create(is_dir, archive_error_text(writer.get())));
    }
    if (!is_dir && archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      while (true) {
        const int got = archive_read_data_block(reader->get(), &block, &size, &offset);
        if (got == ARCHIVE_EOF) break;
        if (got < ARCHIVE_WARN) return fail(says.read_entry(index, archive_error_text(reader->get())));
        // Counted as it comes: a declared size can lie.
        QX_TRY_VOID(limits.budget.write(size));
        if (limits.stopped()) return fail(std::string(kExtractionCancelled));
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
          return fail(says.write(archive_error_text(writer.get())));
        }
      }
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return fail(says.write(archive_error_text(writer.get())));
    }
    if (type == AE_IFLNK) links.push_back(*path);
    if (is_hardlink) hard_links.push_back(*path);
    if (!is_dir) ++written;
  }
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) return fail(says.write(archive_error_text(writer.get())));
  // A link checked when it was written may lead outside through a link written after it.
  for (const auto& link : links) {
    std::error_code error;
    const fs::path target = fs::read_symlink(root / link, error);
    if (!error && !link_stays_inside(root, link, target.string()) && fs::remove(root / link, error) && written > 0) {
      --written;
    }
  }
  // Whatever a hard link became, only a file stays.
  for (const auto& link : hard_links) {
    struct stat info {};
    std::error_code error;
    if (::lstat((root / link).c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
        fs::remove(root / link, error) && written > 0) {
      --written;
    }
  }
  return written;
}

Result<std::uint64_t> extract_encrypted_seven_zip(const fs::path& archive, int root_fd, const fs::path& root,
                                                  const std::optional<std::string>& password, Limits limits) {
  const auto tool = find_seven_zip_tool();
  if (!tool) return fail(std::string("this 7z archive is encrypted, and 7-Zip (7zz) is not installed to decrypt it"));
  if (!password) return fail(std::string("a password is required for this encrypted 7z archive"));
  const auto items = QX_TRY(list_with_seven_zip(*tool, archive, password));
  std::set<std::string> allowed;
  std::uint64_t declared = 0;
  for (const auto& item : items) {
    if (auto path = safe_entry_path(item.path); path && !path->empty()) allowed.insert(*path);
    if (!item.is_dir) declared = saturating_add(declared, item.size);
  }
  // 7-Zip writes each file up to its declared size, so the declared totals bound what it writes.
  QX_TRY_VOID(limits.budget.check_declared(declared, items.size()));
  if (limits.stopped()) return fail(std::string(kExtractionCancelled));
  // Inside the extraction's own folder, so its journal covers this one too.
  Staging staging = QX_TRY(make_staging_folder(root, "7z"));
  QX_TRY_VOID(extract_with_seven_zip(*tool, archive, staging.path(), *password));
  if (limits.stopped()) return fail(std::string(kExtractionCancelled));
  return move_staged_items(staging, root_fd, allowed, [&](const std::string& link, const std::string& target) {
    return link_stays_inside(root, link, target);
  });
}

Result<platform::UniqueFd> open_folder(const fs::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail("Failed to create destination: " + io_error_text(errno));
  return fd;
}

}  // namespace

Result<ExtractResult> archive_extract(const fs::path& archive, const std::optional<fs::path>& dest,
                                      const std::optional<std::string>& password, const ExtractOptions& options) {
  const Family family = archive_format_from_path(archive);
  if (family == Family::Unknown) return fail("Unsupported archive format");
  const ListingKind kind = archive_kind_from_path(archive);
  if (password && kind == ListingKind::Tar) return fail("Plain TAR archives do not support passwords");
  if (password && kind == ListingKind::TarGz) return fail("TAR.GZ archives do not support passwords");
  Messages says{family, password.has_value()};
  says.tar_gz = kind == ListingKind::TarGz;

  // A folder the caller names is merged into; any other destination is a new folder.
  fs::path target = dest ? *dest : default_destination(archive);
  if (!target.has_filename() && target.has_parent_path() && target != target.root_path()) target = target.parent_path();
  std::error_code error;
  const fs::file_status found = fs::status(target, error);
  const bool merge = dest.has_value() && fs::is_directory(found);
  if (dest && !merge && fs::exists(found)) return fail("Failed to create destination: " + io_error_text(ENOTDIR));
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (!merge) {
    fs::create_directories(parent, error);
    if (error) return fail("Failed to create destination: " + io_error_text(error));
  }
  const platform::UniqueFd home = QX_TRY(open_folder(merge ? target : parent));
  settle_staged_names(merge ? target : parent);
  Staging staging = QX_TRY(make_extraction_staging(merge ? target : parent, target.filename().native(), options.journal_folder)
                               .map_error([](std::string why) { return "Failed to create destination: " + why; }));
  const fs::path root = fs::canonical(staging.path(), error);
  if (error) return fail("Failed to create destination: " + io_error_text(error));
  const platform::UniqueFd root_fd = QX_TRY(open_folder(root));
  struct stat archive_info {};
  const std::uint64_t archive_size =
      ::stat(archive.c_str(), &archive_info) == 0 ? static_cast<std::uint64_t>(archive_info.st_size) : 0;
  ExtractionBudget budget = QX_TRY(ExtractionBudget::measure(archive_size, root_fd.get()));
  const Limits limits{budget, options.cancelled};

  std::uint64_t written = 0;
  bool empty_zip = false;
  if (family == Family::Zip) {
    // libarchive does not recognise a ZIP without entries, and says less of a damaged directory.
    const ZipDirectory directory = QX_TRY(read_zip_directory(archive));
    empty_zip = directory.entries.empty();
    std::uint64_t declared = 0;
    for (const auto& entry : directory.entries) {
      declared = saturating_add(declared, entry.uncompressed);
    }
    QX_TRY_VOID(budget.check_declared(declared, directory.entries.size()));
  }
  if (empty_zip) {
    // Nothing to write.
  } else if (family == Family::SevenZip && archive_needs_password(archive).value_or(false)) {
    auto moved = extract_encrypted_seven_zip(archive, root_fd.get(), root, password, limits);
    if (!moved) return fail(moved.error() == kExtractionCancelled ? moved.error() : says.general(moved.error()));
    written = *moved;
  } else {
    // An unencrypted 7z ignores a password, as an unencrypted ZIP entry does.
    const auto used = family == Family::SevenZip ? std::nullopt : password;
    auto extracted = in_folder(root_fd.get(), [&] {
      return extract_with_libarchive(archive, kind, root, root_fd.get(), used, says, limits);
    });
    if (!extracted) return fail(extracted.error());
    written = *extracted;
  }
  if (limits.stopped()) return fail(std::string(kExtractionCancelled));

  if (merge) {
    const fs::path dest_root = fs::canonical(target, error);
    if (error) return fail("Failed to create destination: " + io_error_text(error));
    const std::uint64_t left = QX_TRY(merge_staging(staging, home.get(), [&](const std::string& link, const std::string& to) {
      return link_stays_inside(dest_root, link, to);
    }));
    return ExtractResult{to_utf8_lossy(target.string()), written - std::min(left, written)};
  }
  ::fchmod(root_fd.get(), 0755);
  const std::string name = QX_TRY(publish_staging(staging, home.get(), target.filename().string(), !dest.has_value()));
  return ExtractResult{to_utf8_lossy((target.parent_path() / name).string()), written};
}

}  // namespace quorex::services::archive
