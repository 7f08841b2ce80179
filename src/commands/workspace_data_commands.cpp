#include "commands/workspace_data_commands.h"

#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/note_writers.h"
#include "folder_store/workspace_access/open_snapshot.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "json/writer.h"
#include "workspace/services/file_notes.h"

namespace quorex::commands {

namespace fs = folder_store;

Result<workspace::WorkspaceCellResponse> get_workspace_cells_cmd(workspace::WorkspaceCellRequest request,
                                                                 AccessRef access) {
  return fs::read_workspace_cells(*access, std::move(request));
}

Result<JsonText> get_file_note_autosave_cmd(std::string workspace_path, std::string file_path, AccessRef access) {
  auto read = QX_TRY(fs::file_note_autosave_reader(*access, workspace_path, file_path));
  return JsonText{workspace::file_note_read_result_json(read)};
}

Result<JsonText> autosave_file_note_cmd(std::string workspace_path, std::string file_path, std::string content,
                                        std::string expected_revision, bool force, AccessRef access) {
  auto outcome = QX_TRY(fs::autosave_file_note_writer(*access, workspace_path, fs::WorkspaceChangeKind::Notes,
                                                      file_path, content, expected_revision, force));
  json::Writer w;
  w.begin_object();
  w.key("status");
  if (outcome.status == fs::FileNoteSaveOutcome::Status::Saved) {
    w.string("saved");
    w.key("revision");
  } else {
    w.string("conflict");
    w.key("actual_revision");
  }
  w.string(outcome.revision);
  w.end_object();
  return JsonText{std::move(w).take()};
}

Result<workspace::WorkspaceOpenSnapshot> get_workspace_open_snapshot_cmd(workspace::WorkspaceOpenSelector selector,
                                                                         AccessRef access) {
  return fs::read_workspace_open_snapshot(*access, std::move(selector));
}

}  // namespace quorex::commands
