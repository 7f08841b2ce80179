/*
 * Binds the database calls of plugins to their handlers. The token, begin, finish, execute and
 * select calls go through plugin_cmd, which looks up the store, then runs the handler on that
 * store's executor. The migration report takes no store and goes through inline_cmd instead. The
 * aliases fix the request keys that execute and select share.
 */
#include <boost/asio/post.hpp>

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/plugin_database_commands.h"

namespace quorex::commands::bindings {

namespace {
using Store = State<plugin_store::PluginStore, "store">;
using Sql = Arg<std::string, "sql">;
using Params = Arg<std::vector<json::Value>, "params">;
using Owner = Arg<std::optional<std::string>, "transactionOwner">;
using PluginId = Arg<std::optional<std::string>, "pluginId">;
using HostToken = Arg<std::optional<std::string>, "hostToken">;

// Runs on the Plugin Store's own executor, so a slow statement never holds the blocking pool;
// before the store is registered the call is answered at once with the unmanaged-state message.
template <auto Fn, class... P>
void plugin_cmd(shell::CommandRequest&& request) {
  // Must come before the post below: the request is moved into the closure there, and its name can
  // no longer be read from here.
  detail::mark_handler(request.name, "async");
  auto run = detail::open_run_span();
  auto store = request.sender.app->state<plugin_store::PluginStore>();
  if (!store) {
    trace::Entered entered(*run);
    detail::run_now<Fn, P...>(request);
    return;
  }
  // The shared_ptr keeps the request alive until the executor gets to it, and lets the closure,
  // whose call operator is const, still hand run_now a request it may change.
  boost::asio::post(store->executor(),
                    [request = std::make_shared<shell::CommandRequest>(std::move(request)), run = std::move(run)] {
                      trace::Entered entered(*run);
                      detail::run_now<Fn, P...>(*request);
                    });
}
}  // namespace

void plugin_database_host_token_cmd(shell::CommandRequest&& request) {
  plugin_cmd<commands::plugin_database_host_token_cmd, Store>(std::move(request));
}

void plugin_database_begin_cmd(shell::CommandRequest&& request) {
  plugin_cmd<commands::plugin_database_begin_cmd, Store, CallingWindow>(std::move(request));
}

// The owner is a plain string here, not the optional Owner alias: a transaction can't be finished
// without naming it, while a statement may run with no owner.
void plugin_database_finish_cmd(shell::CommandRequest&& request) {
  plugin_cmd<commands::plugin_database_finish_cmd, Store, Arg<std::string, "transactionOwner">,
             Arg<bool, "commit">>(std::move(request));
}

void plugin_database_execute_cmd(shell::CommandRequest&& request) {
  plugin_cmd<commands::plugin_database_execute_cmd, Store, CallingWindow, Sql, Params, Owner, PluginId, HostToken>(
      std::move(request));
}

void plugin_database_select_cmd(shell::CommandRequest&& request) {
  plugin_cmd<commands::plugin_database_select_cmd, Store, CallingWindow, Sql, Params, Owner, PluginId, HostToken>(
      std::move(request));
}

void report_plugin_database_migration_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::report_plugin_database_migration_cmd, Arg<plugin_store::PluginMigrationReport, "report">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
