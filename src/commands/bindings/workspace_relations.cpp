// Relation properties and the relations between files.

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/workspace_property_commands.h"

namespace quorex::commands::bindings {

namespace {

using WorkspacePath = AbsolutePathArg<std::string, "workspacePath">;

}  // namespace

void set_file_relations_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_file_relations_cmd, FolderStoreState, WorkspacePath, AbsolutePathArg<std::string, "filePath">,
             RelativePathArg<std::string, "filename", RelativeBecause::StoredName>, Arg<std::string, "propertyId">,
             Arg<std::vector<workspace::RelationTarget>, "targets">>(std::move(request));
}

void get_file_relations_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_file_relations_cmd, commands::encode_relation_targets_reply>, WorkspacePath, AbsolutePathArg<std::string, "filePath">,
             Arg<std::string, "propertyId">, WorkspaceAccessReady>(std::move(request));
}

void get_all_file_relations_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_all_file_relations_cmd, WorkspacePath, WorkspaceAccessReady>(std::move(request));
}

void create_relation_property_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::create_relation_property_cmd, FolderStoreState, WorkspacePath,
             AbsolutePathArg<std::string, "targetWorkspacePath">, Arg<std::string, "displayName">,
             Arg<std::optional<std::string>, "counterpartDisplayName">,
             Arg<workspace::RelationDirection, "direction">>(std::move(request));
}

void convert_relation_to_two_way_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::convert_relation_to_two_way_cmd, FolderStoreState, WorkspacePath,
             Arg<std::string, "propertyId">, Arg<std::string, "counterpartDisplayName">>(std::move(request));
}

void change_two_way_relation_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::change_two_way_relation_cmd, FolderStoreState, WorkspacePath, Arg<std::string, "propertyId">,
             Arg<std::string, "keep">>(std::move(request));
}

}  // namespace quorex::commands::bindings
