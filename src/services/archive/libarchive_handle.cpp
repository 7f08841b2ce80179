/*
 * Opens libarchive readers that accept just the format asked for, and gives the calling thread
 * UTF-8 names for the life of a guard object. Failures are passed on as text, with libarchive's
 * message reworded.
 */
#include "services/archive/libarchive_handle.h"

namespace quorex::services::archive {

Utf8NamesOnThisThread::Utf8NamesOnThisThread()
    : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
  // If the locale can't be made, the thread keeps its own and the destructor has nothing to undo.
  if (utf8_ != static_cast<locale_t>(0)) previous_ = ::uselocale(utf8_);
}

Utf8NamesOnThisThread::~Utf8NamesOnThisThread() {
  // Below, the thread returns to its earlier locale before the UTF-8 one is freed, since a locale
  // still in use must not be freed.
  if (utf8_ == static_cast<locale_t>(0)) return;
  ::uselocale(previous_);
  ::freelocale(utf8_);
}

std::string archive_error_text(struct archive* a) {
  const char* text = archive_error_string(a);
  if (text == nullptr) return "unknown archive error";
  return password_wording(text);
}

Result<ReadArchive> open_archive_reader(const std::filesystem::path& path, ListingKind kind,
                                        const std::optional<std::string>& password) {
  ReadArchive reader(archive_read_new());
  if (!reader) return fail("out of memory");
  switch (kind) {
    case ListingKind::Zip: archive_read_support_format_zip_seekable(reader.get()); break;
    case ListingKind::SevenZip: archive_read_support_format_7zip(reader.get()); break;
    // A gzipped tar needs the filter as well as the format; plain Tar enables no filter.
    case ListingKind::TarGz:
      archive_read_support_filter_gzip(reader.get());
      archive_read_support_format_tar(reader.get());
      break;
    case ListingKind::Tar: archive_read_support_format_tar(reader.get()); break;
    case ListingKind::Unknown: return fail("Unsupported archive format");
  }
  if (password) archive_read_add_passphrase(reader.get(), password->c_str());
  if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return fail(archive_error_text(reader.get()));
  }
  return reader;
}

}  // namespace quorex::services::archive
