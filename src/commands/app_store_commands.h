#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app_store/app_db_state.h"
#include "app_store/layout_record.h"
#include "commands/binding.h"
#include "core/result.h"

namespace quorex::commands {

using AppDb = std::shared_ptr<app_store::AppDbState>;
// The managed application database, injected under the key "appDb".
using AppDbParam = State<app_store::AppDbState, "appDb">;

Status commit_layout_cmd(AppDb app_db, app_store::LayoutCommit commit);
Result<std::optional<std::string>> get_layout_snapshot_cmd(AppDb app_db, std::string layout_id);
Result<JsonText> list_work_environment_catalog_cmd(AppDb app_db);
Result<std::optional<std::string>> get_dock_arrangement_cmd(AppDb app_db);
Status set_dock_arrangement_cmd(AppDb app_db, std::string snapshot_json);
// A copy of app.db under a new timestamped name in the state folder; answers its path.
Result<std::string> backup_app_database_cmd(AppDb app_db);
// The path of data/plugins.db, whether or not it exists; creates the home folder's layout.
Result<std::string> get_plugins_db_path_cmd();

}  // namespace quorex::commands
