#pragma once

// Owned libarchive handles and the readers each archive kind opens with.

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "services/archive/archive_kind.h"

namespace quorex::services::archive {

struct ReadFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(struct archive* a) const { archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<struct archive, ReadFree>;
using WriteArchive = std::unique_ptr<struct archive, WriteFree>;

// While it lives, this thread's locale is C.UTF-8, so libarchive converts entry names to and
// from UTF-8 whatever the program's locale is (the C locale would lose every non-ASCII name).
class Utf8NamesOnThisThread {
 public:
  Utf8NamesOnThisThread();
  ~Utf8NamesOnThisThread();
  Utf8NamesOnThisThread(const Utf8NamesOnThisThread&) = delete;
  Utf8NamesOnThisThread& operator=(const Utf8NamesOnThisThread&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(0);
};

// libarchive's last message for the handle, "passphrase" said as "password".
std::string archive_error_text(struct archive* a);

// A reader for one kind, opened on the file; the failure is libarchive's text.
Result<ReadArchive> open_archive_reader(const std::filesystem::path& path, ListingKind kind,
                                        const std::optional<std::string>& password);

}  // namespace quorex::services::archive
