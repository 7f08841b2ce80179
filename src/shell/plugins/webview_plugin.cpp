/*
 * Answers webview commands by asking the window host about the window of the same label, so
 * position and size are those of the window.
 */
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/window_json.h"

namespace quorex::shell {

namespace {

// Each window holds exactly one webview, named like its window.
class WebviewPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "webview"; }

  bool handle(std::string_view command, PluginCall& call) override {
    WindowHost& windows = call.app.windows();
    if (command == "get_all_webviews") {
      auto all = nlohmann::json::array();
      // One label serves as both names, so either can be passed back as the `label` argument.
      for (const auto& label : windows.labels()) all.push_back({{"label", label}, {"windowLabel", label}});
      reply_value(call.reply, all);
    } else if (command == "webview_position") {
      auto position = windows.outer_position(target_window(call));
      // The two branches need a common type, hence the explicit `Result` around the position; the
      // size below does the same.
      answer(call.reply, position ? Result<nlohmann::json>(position_json(*position)) : fail(position.error()));
    } else if (command == "webview_size") {
      auto size = windows.inner_size(target_window(call));
      answer(call.reply, size ? Result<nlohmann::json>(size_json(*size)) : fail(size.error()));
    } else if (command == "set_webview_zoom" || command == "internal_toggle_devtools") {
      call.reply.json("null");  // zoom and developer tools are fixed in this shell
    } else {
      // No reply has been sent at this point, so returning false leaves the call unanswered.
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_webview_plugin() { return std::make_unique<WebviewPlugin>(); }

}  // namespace quorex::shell
