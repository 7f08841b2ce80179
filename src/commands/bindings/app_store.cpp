#include "commands/app_store_commands.h"
#include "commands/binding.h"
#include "commands/bindings.h"

namespace quorex::commands::bindings {

void backup_app_database_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::backup_app_database_cmd, AppDbParam>(std::move(request));
}

void commit_layout_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::commit_layout_cmd, AppDbParam, Arg<app_store::LayoutCommit, "commit">>(std::move(request));
}

void get_dock_arrangement_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_dock_arrangement_cmd, AppDbParam>(std::move(request));
}

void get_layout_snapshot_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_layout_snapshot_cmd, AppDbParam, Arg<std::string, "layoutId">>(std::move(request));
}

void get_plugins_db_path_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_plugins_db_path_cmd>(std::move(request));
}

void list_work_environment_catalog_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::list_work_environment_catalog_cmd, AppDbParam>(std::move(request));
}

void set_dock_arrangement_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_dock_arrangement_cmd, AppDbParam, Arg<std::string, "snapshotJson">>(std::move(request));
}

}  // namespace quorex::commands::bindings
