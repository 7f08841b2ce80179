/*
 * Runs the plain note write and the checked save inside the workspace's writer frame, which lends
 * each body its connection and descriptor and passes the body's result back.
 */
#include "folder_store/workspace_access/note_writers.h"

#include "folder_store/workspace_access/workspace_frames.h"

namespace quorex::folder_store {

Status set_file_note_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                            std::string_view file_path, std::string_view text) {
  // `path` selects the workspace, while `file_path` names the file whose note is written.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return write_file_note(db, descriptor, file_path, text);
  });
}

Result<FileNoteSaveOutcome> autosave_file_note_writer(WorkspaceAccess& access, std::string_view path,
                                                      WorkspaceChangeKind kind, std::string_view file_path,
                                                      std::string_view text, std::string_view expected_revision,
                                                      bool force) {
  // Check and write share this one frame; split over two, another writer could change the note
  // between them.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return save_file_note_checked(db, descriptor, file_path, text, expected_revision, force);
  });
}

}  // namespace quorex::folder_store
