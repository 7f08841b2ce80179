#pragma once

// The plug-in database commands: statements, the owner-token transaction and the
// interface's migration reports.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "json/json.h"
#include "plugin_store/plugin_database.h"
#include "plugin_store/plugin_migration_report.h"
#include "plugin_store/plugin_statements.h"
#include "shell/app.h"

namespace quorex::shell {
class EventHub;
}

namespace quorex::commands {

using PluginStoreParam = std::shared_ptr<plugin_store::PluginStore>;

// Once a window's last event connection closes: stops the statement it is running and rolls
// back the transaction it began.
void roll_back_plugin_transactions_when_channels_close(shell::EventHub& hub, shell::App& app);

// The host token that the interface's own plug-in database layer sends with statements that
// name no plug-in (a plug-in frame never reaches this command).
Result<std::string> plugin_database_host_token_cmd(PluginStoreParam store);
Result<std::string> plugin_database_begin_cmd(PluginStoreParam store, std::string window);
Status plugin_database_finish_cmd(PluginStoreParam store, std::string transaction_owner, bool commit);
Result<plugin_store::PluginExecuteResult> plugin_database_execute_cmd(PluginStoreParam store, std::string window,
                                                                      std::string sql, std::vector<json::Value> params,
                                                                      std::optional<std::string> transaction_owner,
                                                                      std::optional<std::string> plugin_id,
                                                                      std::optional<std::string> host_token);
Result<JsonText> plugin_database_select_cmd(PluginStoreParam store, std::string window, std::string sql,
                                            std::vector<json::Value> params,
                                            std::optional<std::string> transaction_owner,
                                            std::optional<std::string> plugin_id,
                                            std::optional<std::string> host_token);
Status report_plugin_database_migration_cmd(plugin_store::PluginMigrationReport report);

}  // namespace quorex::commands
