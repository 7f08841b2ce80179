#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// Dragging items out of the window is not supported yet; the call is accepted and ignored.
class DragPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "drag"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command != "start_drag") return false;
    call.reply.json("null");
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_drag_plugin() { return std::make_unique<DragPlugin>(); }

}  // namespace quorex::shell
