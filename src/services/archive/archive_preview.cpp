#include "services/archive/archive_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include <fmt/format.h>

#include "core/utf8.h"
#include "services/archive/archive_kind.h"
#include "services/archive/libarchive_handle.h"
#include "services/archive/seven_zip_header.h"
#include "services/archive/extraction_budget.h"
#include "services/archive/zip_directory.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

bool ends_as_folder(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// Counts every entry and lists the first `cap` of them.
class Listing {
 public:
  explicit Listing(std::uint32_t cap) : cap_(cap) {}

  void add(std::string path, bool is_dir, std::uint64_t size, std::optional<std::uint64_t> stored) {
    if (is_dir) {
      ++preview_.dir_count;
      size = 0;
    } else {
      ++preview_.file_count;
      preview_.total_uncompressed = saturating_add(preview_.total_uncompressed, size);
      if (stored) compressed_ = saturating_add(compressed_, *stored);
    }
    if (preview_.entries.size() < cap_) {
      preview_.entries.push_back(PreviewEntry{std::move(path), is_dir, size});
    } else {
      preview_.list_truncated = true;
    }
  }

  std::uint64_t counted() const { return preview_.file_count + preview_.dir_count; }
  ArchivePreview& preview() { return preview_; }
  std::uint64_t compressed() const { return compressed_; }

 private:
  std::uint32_t cap_;
  ArchivePreview preview_;
  std::uint64_t compressed_ = 0;
};

Status list_zip(const Result<ZipDirectory>& read, Listing& listing) {
  if (!read) return fail(read.error());
  const ZipDirectory& directory = *read;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    const ZipDirectoryEntry& entry = directory.entries[i];
    if (entry.encrypted) return fail(fmt::format("Failed to read ZIP entry {}: Password required for this entry", i));
    std::string name = decode_zip_name(entry.name, entry.utf8);
    const bool is_dir = ends_as_folder(name);
    listing.add(std::move(name), is_dir, entry.uncompressed, entry.compressed);
  }
  listing.preview().entry_count_total = directory.entry_count;
  listing.preview().total_compressed = listing.compressed();
  return {};
}

Status list_tar(const fs::path& path, ListingKind kind, Listing& listing) {
  auto reader = open_archive_reader(path, kind, std::nullopt);
  if (!reader) return fail("Failed to open archive: " + reader.error());
  while (true) {
    archive_entry* entry = nullptr;
    const int read = archive_read_next_header(reader->get(), &entry);
    if (read == ARCHIVE_EOF) break;
    if (read < ARCHIVE_WARN) {
      return fail((listing.counted() == 0 ? "Failed to read tar entries: " : "Failed to read tar entry: ") +
                  archive_error_text(reader->get()));
    }
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) return fail("Invalid tar path: entry has no path");
    std::string text = to_utf8_lossy(name);
    const bool is_dir = archive_entry_filetype(entry) == AE_IFDIR || ends_as_folder(text);
    listing.add(std::move(text), is_dir, static_cast<std::uint64_t>(archive_entry_size(entry)), std::nullopt);
  }
  listing.preview().entry_count_total = listing.counted();
  return {};
}

// From the archive's own header: libarchive tells neither stored sizes nor deletion markers.
Status list_seven_zip(const fs::path& path, Listing& listing) {
  auto read = read_seven_zip_listing(path);
  if (!read) return fail("Failed to read 7z: " + read.error());
  for (auto& entry : read->entries) {
    if (entry.is_anti) continue;
    listing.add(std::move(entry.name), entry.is_dir, entry.size, std::nullopt);
  }
  listing.preview().entry_count_total = listing.counted();
  listing.preview().total_compressed = read->packed_total;
  return {};
}

// Every entry: a password ZIP of a folder begins with its unencrypted folder entry.
bool zip_needs_password(const ZipDirectory& directory) {
  return std::any_of(directory.entries.begin(), directory.entries.end(),
                     [](const ZipDirectoryEntry& entry) { return entry.encrypted; });
}

bool mentions_encryption(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("password") != std::string::npos || text.find("encrypted") != std::string::npos;
}

// From the headers only: an encrypted entry, or a header libarchive refuses as encrypted.
bool seven_zip_needs_password(const fs::path& path) {
  auto reader = open_archive_reader(path, ListingKind::SevenZip, std::nullopt);
  if (!reader) return mentions_encryption(reader.error());
  while (true) {
    archive_entry* entry = nullptr;
    const int read = archive_read_next_header(reader->get(), &entry);
    if (read == ARCHIVE_EOF) return false;
    if (read < ARCHIVE_WARN) return mentions_encryption(archive_error_text(reader->get()));
    if (archive_entry_is_encrypted(entry)) return true;
  }
}

}  // namespace

std::uint32_t preview_cap(std::optional<std::uint32_t> max_entries) {
  return std::clamp<std::uint32_t>(max_entries.value_or(kDefaultPreviewEntries), 1, kMaxPreviewEntries);
}

Result<bool> archive_needs_password(const fs::path& path) {
  switch (archive_format_from_path(path)) {
    case Family::Unknown: return fail("Unsupported archive format");
    case Family::Tar: return false;
    case Family::SevenZip: return seven_zip_needs_password(path);
    case Family::Zip: break;
  }
  return zip_needs_password(QX_TRY(read_zip_directory(path)));
}

ArchivePreview archive_preview(const fs::path& path, std::uint32_t cap) {
  const Utf8NamesOnThisThread utf8_names;
  struct stat info {};
  const std::uint64_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  const ListingKind kind = archive_kind_from_path(path);
  // A ZIP's directory is read once, for the password test and the listing.
  std::optional<Result<ZipDirectory>> directory;
  if (kind == ListingKind::Zip) directory = read_zip_directory(path);
  const bool password = directory ? (*directory ? zip_needs_password(**directory) : false)
                                  : archive_needs_password(path).value_or(false);

  Listing listing(cap);
  Status listed = fail("Unsupported archive format");
  switch (kind) {
    case ListingKind::Zip: listed = list_zip(*directory, listing); break;
    case ListingKind::SevenZip: listed = list_seven_zip(path, listing); break;
    case ListingKind::TarGz:
    case ListingKind::Tar: listed = list_tar(path, kind, listing); break;
    case ListingKind::Unknown: break;
  }
  ArchivePreview out = listed ? std::move(listing.preview()) : ArchivePreview{};
  out.format = listing_label(kind);
  out.archive_size = size;
  out.password_required = password;
  if (!listed) out.load_error = listed.error();
  return out;
}

}  // namespace quorex::services::archive
