#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/plugin_database_commands.h"

namespace quorex::commands::bindings {

namespace {
using Store = State<plugin_store::PluginStore, "store">;
using Sql = Arg<std::string, "sql">;
using Params = Arg<std::vector<json::Value>, "params">;
using Owner = Arg<std::optional<std::string>, "transactionOwner">;
}  // namespace

void plugin_database_begin_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::plugin_database_begin_cmd, Store, CallingWindow>(std::move(request));
}

void plugin_database_finish_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::plugin_database_finish_cmd, Store, Arg<std::string, "transactionOwner">,
             Arg<bool, "commit">>(std::move(request));
}

void plugin_database_execute_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::plugin_database_execute_cmd, Store, Sql, Params, Owner>(std::move(request));
}

void plugin_database_select_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::plugin_database_select_cmd, Store, Sql, Params, Owner>(std::move(request));
}

void report_plugin_database_migration_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::report_plugin_database_migration_cmd, Arg<plugin_store::PluginMigrationReport, "report">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
