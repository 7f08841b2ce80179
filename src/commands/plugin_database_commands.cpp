/*
 * Passes the interface's plug-in database calls to the plug-in store and turns what comes back
 * into command results. A transaction begins for a window, and later statements and the finish
 * call name it by its owner text. Each statement also carries its caller: the window, an optional
 * plug-in id and whether a valid host token came with it. If a window's channel closes first, the
 * hook registered here cleans up by window label.
 */
#include "commands/plugin_database_commands.h"

#include <boost/asio/post.hpp>

#include "commands/folder_command.h"
#include "commands/reply_encoders.h"
#include "shell/events.h"

namespace quorex::commands {

void roll_back_plugin_transactions_when_channels_close(shell::EventHub& hub, shell::App& app) {
  // The handler keeps a reference to `app`, so `app` must outlive every close the hub can report.
  hub.on_window_channel_closed([&app](const std::string& label) {
    // Looked up at each close, not at registration, so the hook may be set up before the store
    // exists.
    auto store = app.state<plugin_store::PluginStore>();
    if (!store) return;
    // Done at once, not in the posted task: that task waits its turn on the executor, so a long
    // statement would otherwise delay the rollback until it ended by itself.
    store->watch().stop_window(label);
    // Behind the calls already queued, and never on the thread that reported the close.
    boost::asio::post(store->executor(), [weak = std::weak_ptr(store), label] {
      // The weak pointer keeps a queued cleanup from prolonging the store's life; once locked,
      // `held` keeps the store alive until the release returns.
      if (auto held = weak.lock()) plugin_store::release_window_plugin_transaction(*held, label);
    });
  });
}

namespace {
// The last field is true only when a token was sent and the store recognises it; a call without
// one gets false, whether or not it names a plug-in.
plugin_store::PluginCaller caller_of(const plugin_store::PluginStore& store, std::string window,
                                     std::optional<std::string> plugin_id, const std::optional<std::string>& host_token) {
  return {std::move(window), std::move(plugin_id), host_token && store.is_host_token(*host_token)};
}
}  // namespace

Result<std::string> plugin_database_host_token_cmd(PluginStoreParam store) { return store->host_token(); }

Result<std::string> plugin_database_begin_cmd(PluginStoreParam store, std::string window) {
  return store_answer(plugin_store::begin_plugin_transaction(*store, window));
}

Status plugin_database_finish_cmd(PluginStoreParam store, std::string transaction_owner, bool commit) {
  return store_answer(plugin_store::finish_plugin_transaction(*store, transaction_owner, commit));
}

Result<plugin_store::PluginExecuteResult> plugin_database_execute_cmd(PluginStoreParam store, std::string window,
                                                                      std::string sql, std::vector<json::Value> params,
                                                                      std::optional<std::string> transaction_owner,
                                                                      std::optional<std::string> plugin_id,
                                                                      std::optional<std::string> host_token) {
  return store_answer(plugin_store::execute_plugin_statement(
      *store, sql, params, transaction_owner, caller_of(*store, std::move(window), std::move(plugin_id), host_token)));
}

Result<JsonText> plugin_database_select_cmd(PluginStoreParam store, std::string window, std::string sql,
                                            std::vector<json::Value> params,
                                            std::optional<std::string> transaction_owner,
                                            std::optional<std::string> plugin_id,
                                            std::optional<std::string> host_token) {
  // The encoder goes into the select itself, so its result is already reply text and is only
  // wrapped here; a failure returns before the wrapping.
  return JsonText{QX_TRY(store_answer(plugin_store::select_plugin_rows(
      *store, sql, params, transaction_owner, caller_of(*store, std::move(window), std::move(plugin_id), host_token),
      encode_plugin_database_rows_reply)))};
}

Status report_plugin_database_migration_cmd(plugin_store::PluginMigrationReport) { return {}; }

}  // namespace quorex::commands
