// A workspace's schema, page and saved views, and the notes and backlinks of its files.

#include "commands/asked_ahead.h"
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/workspace_store_commands.h"

namespace quorex::commands::bindings {

namespace {
using Path = AbsolutePathArg<std::string, "path">;
using WorkspacePath = AbsolutePathArg<std::string, "workspacePath">;
using FilePath = AbsolutePathArg<std::string, "filePath">;
using Filename = RelativePathArg<std::string, "filename", RelativeBecause::StoredName>;
using PropertyId = Arg<std::string, "propertyId">;
}  // namespace

// Schema, page and saved views.

void get_workspace_schema_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_workspace_schema_cmd, FolderStoreState, Path>(std::move(request));
}

void get_saved_views_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::saved_views_reply_cmd, AppHandle, OnlyIfWorkspace, FolderStoreState, Path>(std::move(request));
}

void save_workspace_schema_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::save_workspace_schema_cmd, FolderStoreState, Path, Arg<workspace::WorkspaceSchema, "schema">,
             WorkspaceAccessReady>(std::move(request));
}

void save_workspace_view_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::save_workspace_view_cmd, FolderStoreState, Path, Arg<workspace::SavedWorkspaceView, "view">,
             WorkspaceAccessReady>(std::move(request));
}

void reorder_saved_views_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reorder_saved_views_cmd, FolderStoreState, Path, Arg<std::vector<std::string>, "viewIds">,
             WorkspaceAccessReady>(std::move(request));
}

void delete_workspace_view_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::delete_workspace_view_cmd, FolderStoreState, Path, Arg<std::string, "viewId">,
             WorkspaceAccessReady>(std::move(request));
}

void update_workspace_page_config_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::update_workspace_page_config_cmd, FolderStoreState, Path,
             Arg<workspace::WorkspacePageConfig, "page">, WorkspaceAccessReady>(std::move(request));
}

// Notes and backlinks.

void get_file_note_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_file_note_cmd, FolderStoreState, WorkspacePath, FilePath, WorkspaceAccessReady>(
      std::move(request));
}

void set_file_note_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_file_note_cmd, FolderStoreState, WorkspacePath, FilePath, Arg<std::string, "content">,
             WorkspaceAccessReady>(std::move(request));
}

void get_noted_file_ids_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_noted_file_ids_cmd, FolderStoreState, WorkspacePath, WorkspaceAccessReady>(
      std::move(request));
}

void get_backlinks_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_backlinks_cmd, FolderStoreState,
             WorkspacePath, AbsolutePathArg<std::string, "targetCollection">,
             Arg<std::string, "targetFileId">, WorkspaceAccessReady>(std::move(request));
}

}  // namespace quorex::commands::bindings
