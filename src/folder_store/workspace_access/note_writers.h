#pragma once

// File notes written through a workspace's writer: the plain set, and the autosave that
// writes only over the revision its editor loaded (a note's revision is the BLAKE3 hex digest
// of its text; no note has the digest of the empty text).

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

enum class NoteAutosaveStatus { Saved, Conflict };

// Saved: `revision` is that of the text written. Conflict: nothing was written and
// `actual_revision` is that of the note found.
struct FileNoteAutosaveResult {
  NoteAutosaveStatus status = NoteAutosaveStatus::Saved;
  std::string revision;
  std::string actual_revision;
  friend bool operator==(const FileNoteAutosaveResult&, const FileNoteAutosaveResult&) = default;
};

std::string note_content_revision(std::string_view text);

// Writes the note of the file's member, registering the file when it is none; empty text
// removes the note. Failure first: "Invalid file path" for a path without a valid UTF-8 name.
Status set_member_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view file_path,
                       const std::string& text);

// Without `force`, a current revision other than `expected_revision` (byte for byte) is a
// conflict.
Result<FileNoteAutosaveResult> autosave_member_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                    std::string_view file_path, const std::string& text,
                                                    std::string_view expected_revision, bool force);

Status set_file_note_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                            std::string_view file_path, const std::string& text);

// A conflict is a success: the frame records the change as for a save.
Result<FileNoteAutosaveResult> autosave_file_note_writer(WorkspaceAccess& access, std::string_view path,
                                                         WorkspaceChangeKind kind, std::string_view file_path,
                                                         const std::string& text, std::string_view expected_revision,
                                                         bool force);

}  // namespace quorex::folder_store
