/*
 * Turns a list of entry descriptions into a real archive on disk. The small builder functions each
 * fill a FixtureEntry, and write_fixture hands the entries to libarchive's writer in the order
 * given. A shell helper covers the archives that are made by command-line programs instead. Both
 * report failure through their return value only, so a test has to check it before using the
 * archive.
 */
#pragma once

// Archives built for the tests with libarchive's writer, whatever names and links they hold.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorex::testing {

// The kind decides how data is read: folders, devices and pipes ignore it. No builder function
// makes a CharDevice or a Fifo, so a test fills in those two directly.
struct FixtureEntry {
  enum class Kind { File, Folder, Symlink, Hardlink, CharDevice, Fifo };
  Kind kind = Kind::File;
  std::string name;
  std::string data;  // a file's content; a link's target
  int mode = 0644;
};

inline FixtureEntry file(std::string name, std::string data, int mode = 0644) {
  return {FixtureEntry::Kind::File, std::move(name), std::move(data), mode};
}
inline FixtureEntry folder(std::string name) { return {FixtureEntry::Kind::Folder, std::move(name), "", 0755}; }
inline FixtureEntry symlink(std::string name, std::string target) {
  return {FixtureEntry::Kind::Symlink, std::move(name), std::move(target), 0777};
}
inline FixtureEntry hardlink(std::string name, std::string target) {
  return {FixtureEntry::Kind::Hardlink, std::move(name), std::move(target), 0644};
}

enum class FixtureFormat { Tar, TarGz, Zip, SevenZip };

// Writes the entries in order; a ZIP with a password encrypts its files with AES-256.
inline bool write_fixture(const std::filesystem::path& path, FixtureFormat format,
                          const std::vector<FixtureEntry>& entries,
                          const std::optional<std::string>& password = std::nullopt) {
  struct archive* a = archive_write_new();
  switch (format) {
    case FixtureFormat::Tar: archive_write_set_format_pax_restricted(a); break;
    case FixtureFormat::TarGz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      break;
    case FixtureFormat::Zip:
      archive_write_set_format_zip(a);
      if (password) {
        archive_write_set_passphrase(a, password->c_str());
        archive_write_set_format_option(a, "zip", "encryption", "aes256");
      }
      break;
    case FixtureFormat::SevenZip: archive_write_set_format_7zip(a); break;
  }
  // If the open fails, the loop below stops before its first entry, but the writer is still closed
  // and freed.
  bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const auto& e : entries) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case FixtureEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size must be set before the header is written, because tar stores it ahead of the
        // content.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case FixtureEntry::Kind::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case FixtureEntry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.data.c_str());
        break;
      case FixtureEntry::Kind::Hardlink:
        // A hard link is a regular file entry that names another entry; it carries no size and no
        // content of its own.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.data.c_str());
        break;
      case FixtureEntry::Kind::CharDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
      case FixtureEntry::Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    // ARCHIVE_WARN is negative and lies above the codes for failure, so an entry written with a
    // warning still counts as written.
    ok = archive_write_header(a, entry) >= ARCHIVE_WARN;
    if (ok && e.kind == FixtureEntry::Kind::File && !e.data.empty()) {
      ok = archive_write_data(a, e.data.data(), e.data.size()) == static_cast<la_ssize_t>(e.data.size());
    }
    archive_entry_free(entry);
  }
  // The close comes first in the condition so that it runs even after an earlier failure. It
  // writes the end of the archive, so its own error makes the fixture unusable too.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

// Runs a shell command line built by the test from fixed parts and temporary paths.
inline int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}  // namespace quorex::testing
