#pragma once

// File notes written as the workspace's writer: the plain write, and the autosave that writes
// only over the revision its editor loaded.

#include <string_view>

#include "core/result.h"
#include "folder_store/workspace_access/note_access.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// Empty text removes the note; the file is registered when it is no member.
Status set_file_note_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                            std::string_view file_path, std::string_view text);

// A conflict is a success: the frame records the change as for a save.
Result<FileNoteSaveOutcome> autosave_file_note_writer(WorkspaceAccess& access, std::string_view path,
                                                      WorkspaceChangeKind kind, std::string_view file_path,
                                                      std::string_view text, std::string_view expected_revision,
                                                      bool force);

}  // namespace quorex::folder_store
