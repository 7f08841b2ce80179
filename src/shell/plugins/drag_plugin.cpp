#include <memory>

#include "shell/file_drag_out.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

constexpr const char* kNoDisplay =
    "Files cannot be dragged out to other programs without a window display (quorex --serve)";

Result<FileDragRequest> drag_request(const PluginCall& call) {
  auto items = QX_TRY(plugin_arg<std::vector<std::string>>(call, "items"));
  auto icon = QX_TRY(optional_arg<std::string>(call, "icon"));
  return read_file_drag_request(call.window_label, items, icon.value_or(""));
}

// Drags of files out of the window to other programs; only a window display has them. The call
// is answered when the drag ends: "Dropped" or "Cancelled".
class DragPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "drag"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command != "start_drag") return false;
    auto drag_out = call.app.state<FileDragOut>();
    if (!drag_out) {
      call.reply.error(kNoDisplay);
      return true;
    }
    auto request = drag_request(call);
    if (!request) {
      call.reply.error(request.error());
      return true;
    }
    // The icon is read from disk before the drag starts on the display's thread.
    run_blocking(call, [drag_out, request = std::move(*request)](PluginCall& call) mutable {
      // The answer comes from the display's thread; std::function wants a copyable owner of the call.
      auto owner = std::make_shared<PluginCall>(std::move(call));
      drag_out->start(std::move(request), [owner](Result<DragOutcome> outcome) {
        if (!outcome) {
          owner->reply.error(outcome.error());
          return;
        }
        reply_value(owner->reply, std::string(drag_outcome_text(*outcome)));
      });
    });
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_drag_plugin() { return std::make_unique<DragPlugin>(); }

}  // namespace quorex::shell
