#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// The glass material belongs to another desktop; here windows are never glass.
class LiquidGlassPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "liquid-glass"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "is_glass_supported") {
      call.reply.json("false");
    } else if (command == "set_liquid_glass_effect") {
      call.reply.json("null");
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_liquid_glass_plugin() { return std::make_unique<LiquidGlassPlugin>(); }

}  // namespace quorex::shell
