/*
 * Reads files together with a revision, the BLAKE3 hash of their bytes, and writes them only when
 * the revision on disk is the one the caller expects. checked_write and checked_autosave hold the
 * target's lock while they read, compare and call save, which places the content and turns the
 * result into a TextWriteOutcome. The templates serve plain bytes and StagedContent alike through
 * the overloads of place and revision_of. A conflict or a missing file is an outcome, while input
 * and output errors fail the Result.
 */
#include "services/filesystem/file_revision.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/blake3_hash.h"
#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "json/writer.h"
#include "platform/linux/unique_fd.h"
#include "services/filesystem/atomic_write.h"

namespace quorex::services {

// Depends on the content alone: a file rewritten with the same bytes keeps its revision, whatever
// its times say.
std::string content_revision(std::string_view bytes) { return blake3_hex(bytes); }

Result<TextFileWithRevision> read_text_file_with_revision(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail("Failed to read file '" + path + "': " + io_error_text(bytes.error()));
  // Taken before the bytes are moved into the answer below.
  std::string revision = content_revision(*bytes);
  if (auto bad = first_utf8_error(*bytes)) {
    return fail("File '" + path + "' is not valid UTF-8: " + bad->describe());
  }
  return TextFileWithRevision{std::move(*bytes), std::move(revision)};
}

Result<std::optional<std::string>> read_file_for_revision_check(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    // Only ENOENT means there is no file. Any other error, such as a denied permission, fails, so
    // an unreadable file is not mistaken for an absent one.
    if (bytes.error() == std::error_code(ENOENT, std::system_category())) return std::optional<std::string>();
    return fail("Failed to read file '" + path + "' for revision check: " + io_error_text(bytes.error()));
  }
  return std::optional<std::string>(content_revision(*bytes));
}

namespace {

// As read_file_for_revision_check, never reading through a link at the path.
Result<std::optional<std::string>> revision_of_name(const std::string& path) {
  // O_NOFOLLOW covers the last name alone; links among the folders before it are still followed.
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail("Failed to read file '" + path + "' for revision check: " + io_error_text(errno));
  }
  struct stat info {};
  // Asks the open descriptor and not the path, so the kind checked is that of the very file read
  // below.
  if (::fstat(fd.get(), &info) != 0) {
    return fail("Failed to read file '" + path + "' for revision check: " + io_error_text(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return fail("Failed to read file '" + path + "' for revision check: " +
                io_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
  }
  auto bytes = read_descriptor_bytes(fd.get());
  if (!bytes) return fail("Failed to read file '" + path + "' for revision check: " + io_error_text(bytes.error()));
  return std::optional<std::string>(content_revision(*bytes));
}

// The two overloads let `save` place either form of content: bytes are staged and moved here,
// staged content is just moved.
Result<void, ReplaceFailure> place(const std::string& path, std::string_view bytes, LastLink links,
                                   Replaces replaces) {
  return replace_file_contents(path, bytes, links, replaces);
}

Result<void, ReplaceFailure> place(const std::string& path, const StagedContent& staged, LastLink links,
                                   Replaces replaces) {
  return move_into_place(path, staged, links, replaces);
}

std::string revision_of(std::string_view bytes) { return content_revision(bytes); }
std::string revision_of(const StagedContent& staged) { return staged.revision; }

// `content`: the bytes, or the StagedContent holding them. A write over a checked revision
// replaces only the file checked: one renamed or deleted since answers `gone`.
template <class Content>
Result<TextWriteOutcome> save(const std::string& path, const Content& content, LastLink links,
                              std::optional<TextWriteOutcome> gone) {
  // `gone` does two things: its presence limits the write to the checked file, and its value is
  // the answer if that file has left.
  auto placed = place(path, content, links, gone ? Replaces::CheckedFile : Replaces::Whatever);
  // finish_replacement gives Gone only for CheckedFile, which is asked for only when `gone` has a
  // value, so it can be dereferenced.
  if (!placed && placed.error().step == ReplaceFailure::Step::Gone) return *gone;
  if (!placed) return fail(atomic_write_message(path, placed.error()));
  return TextWriteOutcome{TextWriteOutcome::Status::Saved, revision_of(content), std::nullopt};
}

// `actual` without a value says that no file was found at the path.
TextWriteOutcome conflict(std::optional<std::string> actual) {
  return TextWriteOutcome{TextWriteOutcome::Status::Conflict, {}, std::move(actual)};
}

// No `expected` revision means that the file must not exist yet. `overwrite` skips the read and
// the comparison, but not the lock.
template <class Content>
Result<TextWriteOutcome> checked_write(const std::string& path, const Content& bytes,
                                        const std::optional<std::string>& expected, bool overwrite,
                                        LastLink links) {
  // Held until the save returns, so another writer that takes this lock cannot slip in between the
  // check and the write.
  WriteTargetLock lock(path);
  if (!overwrite) {
    auto current = QX_TRY(links == LastLink::Refuse ? revision_of_name(path) : read_file_for_revision_check(path));
    // Differs when just one side has a value or when both have and the texts differ; two absent
    // values agree, and a new file is created.
    if (current.has_value() != expected.has_value() || (current && *current != *expected)) {
      return conflict(std::move(current));
    }
    // A file that vanishes after the check is a conflict without an actual revision, the same
    // answer as if it had been missing at the read.
    if (current) return save(path, bytes, links, conflict(std::nullopt));
  }
  return save(path, bytes, links, std::nullopt);
}

// Unlike checked_write, this expects a file to exist: without `force` a deleted one is reported as
// Missing and not created again. Links at the path are followed.
template <class Content>
Result<TextWriteOutcome> checked_autosave(const std::string& path, const Content& bytes,
                                           const std::string& expected, bool force) {
  WriteTargetLock lock(path);
  const TextWriteOutcome missing{TextWriteOutcome::Status::Missing, {}, std::nullopt};
  if (!force) {
    auto current = QX_TRY(read_file_for_revision_check(path));
    if (!current) return missing;
    if (*current != expected) return conflict(std::move(current));
    // Passing `missing` gives a file that disappears after the check the same answer as one absent
    // before it.
    return save(path, bytes, LastLink::Follow, missing);
  }
  // A forced save takes whatever is at the path, and creates the file when nothing is there.
  return save(path, bytes, LastLink::Follow, std::nullopt);
}

}  // namespace

Result<TextWriteOutcome> write_checked(const std::string& path, std::string_view bytes,
                                       const std::optional<std::string>& expected, bool overwrite, LastLink links) {
  return checked_write(path, bytes, expected, overwrite, links);
}

Result<TextWriteOutcome> write_checked(const std::string& path, const StagedContent& staged,
                                       const std::optional<std::string>& expected, bool overwrite, LastLink links) {
  return checked_write(path, staged, expected, overwrite, links);
}

Result<TextWriteOutcome> autosave_checked(const std::string& path, std::string_view bytes,
                                          const std::string& expected, bool force) {
  return checked_autosave(path, bytes, expected, force);
}

std::string serialize_text_write_result(const TextWriteOutcome& outcome) {
  json::Writer out;
  out.begin_object();
  out.key("status");
  switch (outcome.status) {
    case TextWriteOutcome::Status::Saved:
      out.string("saved");
      out.key("revision");
      out.string(outcome.revision);
      break;
    case TextWriteOutcome::Status::Conflict:
      out.string("conflict");
      out.key("actual_revision");
      // The key is written either way, so a conflict with no file on disk reads
      // {"status":"conflict","actual_revision":null}.
      if (outcome.actual_revision) {
        out.string(*outcome.actual_revision);
      } else {
        out.null();
      }
      break;
    case TextWriteOutcome::Status::Missing:
      out.string("missing");
      break;
  }
  out.end_object();
  return std::move(out).take();
}

}  // namespace quorex::services
