#pragma once

// Content revisions of files, and the writes that check one before replacing a file.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/filesystem/atomic_write.h"

namespace quorex::services {

// 64 lower-case hexadecimal digits: the BLAKE3 digest of the bytes.
std::string content_revision(std::string_view bytes);

struct TextFileWithRevision {
  std::string content;
  std::string revision;
};

// The whole file, which must be UTF-8, with the revision of the bytes read.
Result<TextFileWithRevision> read_text_file_with_revision(const std::string& path);

// The file's current revision, or none when there is no file at the path.
Result<std::optional<std::string>> read_file_for_revision_check(const std::string& path);

// What a revision-checked write did.
struct TextWriteOutcome {
  enum class Status { Saved, Conflict, Missing };
  Status status = Status::Saved;
  std::string revision;                        // Saved: the revision written
  std::optional<std::string> actual_revision;  // Conflict: what is on disk, none when no file
};

// A missing file is created when no revision is expected; an unexpected file, a changed one
// or a vanished one is a conflict. `overwrite` writes without looking.
// With LastLink::Refuse, a link at the path is neither read for the check nor written through.
Result<TextWriteOutcome> write_checked(const std::string& path, std::string_view bytes,
                                       const std::optional<std::string>& expected, bool overwrite,
                                       LastLink links = LastLink::Follow);
Result<TextWriteOutcome> write_checked(const std::string& path, const StagedContent& staged,
                                       const std::optional<std::string>& expected, bool overwrite,
                                       LastLink links = LastLink::Follow);

// The markdown editor's save: a missing file is reported as missing, never recreated, unless
// `force`, which writes without looking.
Result<TextWriteOutcome> autosave_checked(const std::string& path, std::string_view bytes,
                                          const std::string& expected, bool force);

// {"status":"saved","revision":…}, {"status":"conflict","actual_revision":…|null} or
// {"status":"missing"}.
std::string serialize_text_write_result(const TextWriteOutcome& outcome);

}  // namespace quorex::services
