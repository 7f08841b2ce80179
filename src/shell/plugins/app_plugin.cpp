/*
 * Answers the page's questions about the program, taking name, version and identifier from the app
 * context and the rest from fixed JSON. Each known command is answered before handle returns true;
 * an unknown one returns false with the reply untouched.
 */
#include "shell/app.h"
#include "shell/plugins/plugins.h"
#include "shell/startup_context.h"

namespace quorex::shell {

namespace {

class AppPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "app"; }

  bool handle(std::string_view command, PluginCall& call) override {
    const AppIdentity& identity = call.app.context().identity;
    if (command == "name") {
      reply_value(call.reply, identity.name);
    } else if (command == "version" || command == "shell_version") {
      // The shell layer is part of the program, so it shares the program's version.
      reply_value(call.reply, identity.version);
    } else if (command == "identifier") {
      reply_value(call.reply, identity.identifier);
    } else if (command == "bundle_type" || command == "register_listener" || command == "remove_listener") {
      // Nothing is registered or removed for the listener commands; null just completes the call.
      call.reply.json("null");
    } else if (command == "supports_multiple_windows") {
      call.reply.json("true");
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_app_plugin() { return std::make_unique<AppPlugin>(); }

}  // namespace quorex::shell
