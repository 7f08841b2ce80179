/*
 * Inspects portable workspaces, hides workspaces and moves folder paths, each through one folder
 * store call whose error is reduced to its display text.
 */
#include "commands/folder_registry_commands.h"

#include "commands/folder_command.h"
#include "core/uuid.h"
#include "folder_store/folder_relocation.h"

namespace quorex::commands {

Result<folder_store::PortableWorkspaceInspection> inspect_portable_workspace_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string path) {
  return store_answer(folder_store::inspect_portable_workspace(*store, path));
}

Status set_workspace_developer_hidden_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_id,
                                          bool hidden, bool developer_mode, std::uint64_t now_ms) {
  // Tested before the ID is parsed, so outside developer mode even a malformed ID gets this
  // refusal. It covers showing a workspace again too, since hidden is not looked at.
  if (!developer_mode) return fail("Hide from Workspaces is available only in developer mode");
  auto id = parse_uuid(workspace_id);
  // Quotes the text as it came; the parser's own reason is dropped.
  if (!id) return fail("Invalid workspace ID: " + workspace_id);
  return store_answer(folder_store::set_developer_hidden(*store, *id, hidden, now_ms));
}

Status relocate_folder_path_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string old_path,
                                std::string new_path, std::uint64_t now_ms) {
  return store_answer(folder_store::relocate_folder_paths(*store, old_path, new_path, now_ms));
}

}  // namespace quorex::commands
