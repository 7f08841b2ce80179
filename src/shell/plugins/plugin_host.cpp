/*
 * Routes plug-in calls: `dispatch` checks the capability, splits the command name, finds the
 * plug-in and hands it a `PluginCall` that now owns the reply channel.
 */
#include "shell/plugins/plugin.h"

#include <variant>

#include "json/json.h"
#include "shell/app.h"
#include "shell/startup_context.h"

namespace quorex::shell {

void PluginHost::add(std::unique_ptr<ShellPlugin> plugin) { plugins_.push_back(std::move(plugin)); }

ShellPlugin* PluginHost::find(std::string_view name) const {
  // The first match wins, so a second plug-in added under the same name is never reached.
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

void PluginHost::dispatch(CommandRequest&& request) {
  App& app = *request.sender.app;
  auto access = app.context().capabilities.check(request.name, request.sender.window_label);
  if (!access) {
    request.reply.error(std::move(access).error());
    return;
  }
  // "plugin:<name>|<command>"
  std::string_view key = request.name;
  // For "plugin:event|emit_to" the bar is at 12: five characters from 7 give "event", and the rest
  // is "emit_to". Both views point into request.name, so deferred work must not keep them.
  auto bar = key.find('|');
  std::string_view plugin_name = key.substr(7, bar - 7);
  std::string_view command = key.substr(bar + 1);
  ShellPlugin* plugin = find(plugin_name);
  nlohmann::json args;
  if (auto* body = std::get_if<nlohmann::json>(&request.body)) args = std::move(*body);
  PluginCall call{app, request.sender.window_label, std::move(args), std::move(*access), std::move(request.reply)};
  // A plug-in that returns false must not have moved the call away, because its reply is used
  // here.
  if (plugin == nullptr || !plugin->handle(command, call)) {
    call.reply.error("Command " + request.name + " not found");
  }
}

// A value that cannot be written as JSON is still answered, with the error.
void reply_value(ReplyChannel& reply, const nlohmann::json& value) {
  auto text = json::to_json(value);
  if (!text) {
    reply.error(std::move(text).error());
    return;
  }
  reply.json(std::move(*text));
}

}  // namespace quorex::shell
