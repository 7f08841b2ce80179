#pragma once

// A file's note on a workspace connection: read with its revision, saved under a revision
// check, and written. A revision is the BLAKE3 digest of the stored text as 64 lower-case hex
// digits; an absent note has the revision of the empty text. Saves and writes run as the
// workspace's writer, so a check and its write are one step.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/workspace_data/file_notes.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

using workspace::WorkspaceDescriptor;

// Revision of the text as read; content absent when there is no note or it is blank.
using FileNoteSnapshot = workspace::FileNoteReadResult;

struct FileNoteSaveOutcome {
  enum class Status { Saved, Conflict };
  Status status = Status::Saved;
  // Saved: the revision of the text written. Conflict: the revision found (actual_revision).
  std::string revision;
  friend bool operator==(const FileNoteSaveOutcome&, const FileNoteSaveOutcome&) = default;
};

std::string note_content_revision(std::string_view text);

Result<FileNoteSnapshot> read_file_note_snapshot(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                 std::string_view file_path);

// Without `force`, a current revision not byte-equal to `expected_revision` is a conflict and
// nothing is written; with it nothing is read first.
Result<FileNoteSaveOutcome> save_file_note_checked(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                   std::string_view file_path, std::string_view content,
                                                   std::string_view expected_revision, bool force);

// Registers the file as a member when it is none, then writes its note in one commit; empty
// content removes it. Failures: "Invalid file path" for a path without a UTF-8 last
// component, and the member lookup's, registration's and commit's texts.
Status write_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view file_path,
                       std::string_view content);

}  // namespace quorex::folder_store
