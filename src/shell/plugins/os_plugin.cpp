/*
 * Answers questions about the operating system. Only `arch` and `version` can fail, as they ask
 * for the kernel information; the locale is looked up on each call, and the other answers are
 * constants for Linux.
 */
#include "platform/os_info.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// Both branches are made JSON values so the conditional has one type; no text becomes null, not an
// error.
nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

class OsPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "os"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "arch" || command == "version") {
      auto kernel = platform::kernel_info();
      if (!kernel) {
        call.reply.error(kernel.error());
      } else {
        // `version` is the kernel's release, not the version of a distribution.
        reply_value(call.reply, command == "arch" ? kernel->arch : kernel->release);
      }
    } else if (command == "exe_extension") {
      reply_value(call.reply, "");
    } else if (command == "family") {
      reply_value(call.reply, "unix");
    } else if (command == "locale") {
      reply_value(call.reply, optional_text(platform::user_locale()));
    } else if (command == "os_type" || command == "platform") {
      reply_value(call.reply, "linux");
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_os_plugin() { return std::make_unique<OsPlugin>(); }

}  // namespace quorex::shell
