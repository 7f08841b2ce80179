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

// Values.

void get_all_property_values_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_all_property_values_cmd, FolderStoreState, WorkspacePath, WorkspaceAccessReady>(
      std::move(request));
}

void get_file_property_value_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_file_property_value_cmd, FolderStoreState, WorkspacePath, FilePath, PropertyId,
             WorkspaceAccessReady>(std::move(request));
}

void get_all_file_property_values_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_all_file_property_values_cmd, FolderStoreState, WorkspacePath, FilePath,
             WorkspaceAccessReady>(std::move(request));
}

void get_workspace_property_values_batch_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_workspace_property_values_batch_cmd, commands::encode_property_values_batch_reply>, FolderStoreState, WorkspacePath,
             AbsolutePathArg<std::vector<std::string>, "filePaths">, Arg<std::vector<std::string>, "propertyIds">,
             WorkspaceAccessReady>(std::move(request));
}

void set_file_property_value_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_file_property_value_cmd, FolderStoreState, WorkspacePath, FilePath, Filename, PropertyId,
             Arg<workspace::PropertyValue, "value">, WorkspaceAccessReady>(std::move(request));
}

void clear_file_property_value_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::clear_file_property_value_cmd, FolderStoreState, WorkspacePath, FilePath, PropertyId,
             WorkspaceAccessReady>(std::move(request));
}

void set_file_property_values_atomic_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_file_property_values_atomic_cmd, FolderStoreState, WorkspacePath, FilePath, Filename,
             Arg<std::vector<workspace::WorkspacePropertyValueMutation>, "mutations">, WorkspaceAccessReady>(
      std::move(request));
}

void set_workspace_folder_tags_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_workspace_folder_tags_cmd, FolderStoreState, WorkspacePath, FilePath, Filename,
             Arg<std::vector<std::string>, "tags">, WorkspaceAccessReady>(std::move(request));
}

// Listings and membership.

void get_workspace_files_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_workspace_files_cmd, commands::encode_workspace_files_reply>, FolderStoreState, Path, WorkspaceAccessReady>(std::move(request));
}

void get_workspace_files_brief_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_workspace_files_brief_cmd, commands::encode_workspace_files_brief_reply>, FolderStoreState, Path, WorkspaceAccessReady>(
      std::move(request));
}

void get_workspace_files_for_dir_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_workspace_files_for_dir_cmd, commands::encode_workspace_files_reply>, FolderStoreState, WorkspacePath,
             AbsolutePathArg<std::string, "dirPath">, WorkspaceAccessReady>(std::move(request));
}

void add_file_to_workspace_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::add_file_to_workspace_cmd, FolderStoreState, WorkspacePath, FilePath, Filename,
             WorkspaceAccessReady>(std::move(request));
}

}  // namespace quorex::commands::bindings
