#pragma once

// The blocking commands over a Workspace Folder's data: requested cells, note reads and
// revision-checked autosaves, the open snapshot, detection and the folder summaries, folder
// observation, the lifecycle and storage-mode transitions, the property browser, and the
// wiki-link and relation-target searches.

#include <cstdint>
#include <memory>
#include <string>

#include "commands/binding.h"
#include "core/result.h"
#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access.h"
#include "workspace/model/registry.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::workspace {
// The selector's path is a path argument: refused when it holds a NUL byte.
inline Status check_path_texts(const WorkspaceOpenSelector& selector) {
  return selector.path ? files::check_path_text(*selector.path) : Status{};
}
}  // namespace quorex::workspace

namespace quorex::commands {

using AccessRef = std::shared_ptr<folder_store::WorkspaceAccess>;
using StoreRef = std::shared_ptr<folder_store::FolderStore>;

Result<workspace::WorkspaceCellResponse> get_workspace_cells_cmd(workspace::WorkspaceCellRequest request,
                                                                 AccessRef access);

Result<JsonText> get_file_note_autosave_cmd(std::string workspace_path, std::string file_path, AccessRef access);
Result<JsonText> autosave_file_note_cmd(std::string workspace_path, std::string file_path, std::string content,
                                        std::string expected_revision, bool force, AccessRef access);

Result<workspace::WorkspaceOpenSnapshot> get_workspace_open_snapshot_cmd(workspace::WorkspaceOpenSelector selector,
                                                                         AccessRef access);

}  // namespace quorex::commands
