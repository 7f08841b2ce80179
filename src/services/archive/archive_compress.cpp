/*
 * Packs a list of paths into a ZIP, tar.gz or 7z archive that is published under its output name
 * only once it is complete. archive_compress checks the request, clears leftovers, opens a staged
 * file in the output's folder and hands pack_inputs a sink: LibarchiveSink for ZIP and tar.gz,
 * SevenZipWriter for 7z. Both sinks write to the staged file's descriptor, so the format must be
 * closed or finished before keep_as syncs and publishes the file. Failures come back as text, and
 * one on the way returns before the publish.
 */
#include "services/archive/archive_compress.h"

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
#include "core/staged_name.h"
#include "core/utf8.h"
#include "services/archive/archive_walk.h"
#include "services/archive/libarchive_handle.h"
#include "services/archive/seven_zip_writer.h"
#include "platform/file_ops.h"
#include "platform/staged_file.h"
#include "services/filesystem/staged_settle.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

std::string already_exists(const fs::path& output) { return to_utf8_lossy(output.string()) + " already exists"; }

// The archive is written unnamed (or under a hidden name a sweep knows) and takes its name whole.
Status keep_as(platform::StagedFile& staged, const fs::path& output, bool overwrite) {
  // The data must reach the disk before the name does; otherwise a crash could leave the output
  // name on a file with missing contents.
  if (::fsync(staged.fd()) != 0) return fail(io_error_text(errno));
  auto moved = staged.publish(output, overwrite ? platform::StagedFile::Replace::yes : platform::StagedFile::Replace::no);
  // With overwrite off, EEXIST means the name was taken after the early check in archive_compress,
  // so it gets the same wording.
  if (!moved) return fail(moved.error() == EEXIST ? already_exists(output) : io_error_text(moved.error()));
  return {};
}

// Entries written by libarchive: ZIP and tar.gz.
class LibarchiveSink final : public PackSink {
 public:
  // The writer is borrowed and must outlive the sink. The clock is read once, so the ZIP entries
  // of one archive share one time.
  LibarchiveSink(struct archive* writer, CompressFormat format)
      : writer_(writer), format_(format), now_(std::time(nullptr)) {}

  Status add_folder(const std::string& name, const struct stat& info) override {
    Entry entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name + "/", info, true);
    // libarchive's codes fall as they get worse (OK 0, WARN -20, FAILED -25, FATAL -30), so this
    // test lets a warning pass and stops at -25 or -30.
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN ||
        archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
      return fail(archive_error_text(writer_));
    }
    return {};
  }

  Status add_link(const std::string& name, const struct stat& info, const std::string& target) override {
    Entry entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name, info, false);
    // These calls must follow describe, which has just set a regular file with the size from info.
    // The size becomes 0 because the target travels in the entry and no add_data call follows.
    archive_entry_set_filetype(entry.get(), AE_IFLNK);
    archive_entry_set_perm(entry.get(), 0777);
    archive_entry_set_size(entry.get(), 0);
    archive_entry_set_symlink(entry.get(), target.c_str());
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN ||
        archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
      return fail(archive_error_text(writer_));
    }
    return {};
  }

  // Leaves the entry open with info.st_size as its declared size; add_data then fills it until
  // end_file closes it.
  Status begin_file(const std::string& name, const struct stat& info) override {
    Entry entry(archive_entry_new(), &archive_entry_free);
    describe(entry.get(), name, info, false);
    if (archive_write_header(writer_, entry.get()) < ARCHIVE_WARN) return fail(archive_error_text(writer_));
    return {};
  }

  Status add_data(const char* data, std::size_t size) override {
    // The result is a byte count or a negative code. Bytes past the declared size are dropped with
    // a short count, not an error: a file declared as 100 bytes that grew to 130 keeps its first
    // 100.
    if (archive_write_data(writer_, data, size) < 0) return fail(archive_error_text(writer_));
    return {};
  }

  // The writer pads a file that shrank.
  Status end_file() override {
    if (archive_write_finish_entry(writer_) < ARCHIVE_WARN) return fail(archive_error_text(writer_));
    return {};
  }

 private:
  using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

  void describe(archive_entry* entry, const std::string& name, const struct stat& info, bool folder) const {
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    if (format_ == CompressFormat::Zip) {
      // ZIP entries carry the time of archiving and no permissions of their own.
      archive_entry_set_perm(entry, folder ? 0755 : 0644);
      archive_entry_set_mtime(entry, now_, 0);
    } else {
      // The mask keeps the nine permission bits and drops setuid, setgid and sticky: 04755 is
      // stored as 0755.
      archive_entry_set_perm(entry, info.st_mode & 0777);
      archive_entry_set_mtime(entry, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
      archive_entry_set_uid(entry, info.st_uid);
      archive_entry_set_gid(entry, info.st_gid);
    }
    archive_entry_set_size(entry, folder ? 0 : info.st_size);
  }

  struct archive* writer_;
  CompressFormat format_;
  std::time_t now_;
};

// libarchive sets up and frees a deflate state for every ZIP entry; with glibc's default top
// pad each of them grew the heap and trimmed it again, which made small files 20 times slower.
void keep_heap_top_padded() {
  static std::once_flag once;
  // mallopt changes the whole process, so it runs once; 4 << 20 is 4 MiB.
  std::call_once(once, [] { ::mallopt(M_TOP_PAD, 4 << 20); });
}

// Each step runs only while the status is still OK, so the error text belongs to the first one
// that failed. Here even a warning fails, so a password request cannot go on without its
// encryption option.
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
    case CompressFormat::SevenZip: break;  // our own writer
  }
  if (status != ARCHIVE_OK) return fail(archive_error_text(writer));
  return {};
}

}  // namespace

// Matches the whole text after lowering its case: "TGZ" gives TarGz, while ".zip" with its dot
// gives nullopt.
std::optional<CompressFormat> parse_compress_format(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "zip") return CompressFormat::Zip;
  if (lower == "tar.gz" || lower == "tgz" || lower == "targz") return CompressFormat::TarGz;
  if (lower == "7z" || lower == "sevenz") return CompressFormat::SevenZip;
  return std::nullopt;
}

void remove_stale_compress_outputs(const fs::path& folder, std::string_view output_name) {
  settle_staged_names(folder);
  // For "a.zip" the prefix is the 14 characters ".a.zip.quorex-", and a match has exactly six
  // letters or digits after it. ".a.zip.quorex-x7Kp2Q" is taken, ".a.zip.quorex-notes" is left
  // alone.
  const std::string earlier = "." + std::string(output_name) + ".quorex-";
  platform::remove_stale_staged_files(folder, [&](std::string_view name) {
    return name.size() == earlier.size() + 6 && name.starts_with(earlier) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(earlier.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  });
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
  // lstat does not follow links, so a dangling symlink at the output also counts as existing.
  if (!overwrite && ::lstat(output.c_str(), &existing) == 0) {
    return fail(create_failure + already_exists(output));
  }
  fs::path parent = output.parent_path();
  // A bare name such as "out.zip" has an empty parent path and means the current folder.
  if (parent.empty()) parent = ".";
  if (format == CompressFormat::SevenZip) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return fail(create_failure + io_error_text(error));
  }
  remove_stale_compress_outputs(parent, output.filename().native());
  auto created = platform::StagedFile::create(parent, output.filename().native(), staged_kind::compress, 0644);
  if (!created) return fail(create_failure + io_error_text(created.error()));
  platform::StagedFile temporary = std::move(*created);
  const int fd = temporary.fd();
  ::fchmod(fd, 0644);

  // The staged file, and an output about to be replaced, may lie inside a folder being packed;
  // their identities go to pack_inputs so that the archive does not take itself in.
  std::vector<FileIdentity> skipped;
  struct stat info {};
  if (::fstat(fd, &info) == 0) skipped.push_back(identity_of(info));
  if (::stat(output.c_str(), &info) == 0) skipped.push_back(identity_of(info));

  if (format == CompressFormat::SevenZip) {
    SevenZipWriter writer(fd);
    // Adds the prefix to the writer's and keep_as's errors; those of pack_inputs pass through as
    // they are.
    const auto failed = [&](std::string why) { return create_failure + why; };
    QX_TRY_VOID(writer.start().map_error(failed));
    QX_TRY_VOID(pack_inputs(paths, writer, format, std::move(skipped)));
    QX_TRY_VOID(writer.finish().map_error(failed));
    QX_TRY_VOID(keep_as(temporary, output, overwrite).map_error(failed));
    return to_utf8_lossy(output.string());
  }

  keep_heap_top_padded();
  // Declared after temporary, so an early return frees the writer first, while the descriptor it
  // may still write to is open.
  WriteArchive writer(archive_write_new());
  if (!writer) return fail(create_failure + "out of memory");
  // Format, filter and password have to be set before the archive is opened.
  QX_TRY_VOID(configure(writer.get(), format, password).map_error([&](std::string why) { return create_failure + why; }));
  if (archive_write_open_fd(writer.get(), fd) != ARCHIVE_OK) return fail(create_failure + archive_error_text(writer.get()));

  LibarchiveSink sink(writer.get(), format);
  QX_TRY_VOID(pack_inputs(paths, sink, format, std::move(skipped)));
  // Closing writes the archive's tail, such as the ZIP central directory, so it must succeed
  // before the file is published; leaving it to the destructor would lose the error.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail("Failed to finalize archive: " + archive_error_text(writer.get()));
  }
  if (auto kept = keep_as(temporary, output, overwrite); !kept) return fail("Failed to finalize archive: " + kept.error());
  return to_utf8_lossy(output.string());
}

}  // namespace quorex::services::archive
