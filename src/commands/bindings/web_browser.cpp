/*
 * Binds the control of embedded web browser views to their handlers. Calls that act on a view go
 * through task_cmd and pass the app, the calling window and a label that names the view. The link
 * preview touches no view, so it runs as blocking work and answers through its own encoder.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/web_browser_commands.h"

namespace quorex::commands::bindings {

namespace {
using Label = Arg<std::string, "label">;
using X = Arg<double, "x">;
using Y = Arg<double, "y">;
using Width = Arg<double, "width">;
using Height = Arg<double, "height">;
}  // namespace

// The address is optional at creation, whereas navigating below requires one. X, Y, Width and
// Height are all doubles, so a changed order would compile and misplace the view without an error.
void create_web_browser_webview_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::create_web_browser_webview_cmd, AppHandle, CallingWindow, Label,
           Arg<std::optional<std::string>, "url">, X, Y, Width, Height>(std::move(request));
}

// Position, size and visibility travel together, so a caller that only hides a view still sends
// its bounds.
void set_web_browser_webview_bounds_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::set_web_browser_webview_bounds_cmd, AppHandle, CallingWindow, Label, X, Y, Width, Height,
           Arg<bool, "visible">>(std::move(request));
}

void navigate_web_browser_webview_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::navigate_web_browser_webview_cmd, AppHandle, CallingWindow, Label, Arg<std::string, "url">>(
      std::move(request));
}

void web_browser_go_back_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::web_browser_go_back_cmd, AppHandle, CallingWindow, Label>(std::move(request));
}

void web_browser_go_forward_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::web_browser_go_forward_cmd, AppHandle, CallingWindow, Label>(std::move(request));
}

void web_browser_reload_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::web_browser_reload_cmd, AppHandle, CallingWindow, Label>(std::move(request));
}

void destroy_web_browser_webview_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::destroy_web_browser_webview_cmd, AppHandle, CallingWindow, Label>(std::move(request));
}

void fetch_link_preview_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Link preview task join error: ", encoded_reply<commands::fetch_link_preview_cmd, commands::encode_link_preview_reply>, Arg<std::string, "url">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
