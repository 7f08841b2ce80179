/*
 * Turns a page's dialog call into a platform dialog and replies with what the user chose.
 * message_dialog and file_dialog check the arguments, then show_message and show_file_dialog move
 * the call into the callback that will answer it. Arguments must be read before that move: a bad
 * one returns a failed Status while handle still owns the call and can send the error.
 */
#include "platform/dialogs.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// `buttons`: "Ok", "OkCancel", "YesNo", "YesNoCancel", or an object of own labels
// {ok, cancel} / {yes, no, cancel}.
Status set_buttons(platform::MessageDialog& dialog, const nlohmann::json& buttons) {
  auto& labels = dialog.buttons;
  if (buttons.is_null() || buttons == "Ok") {
    labels = {"Ok"};
  } else if (buttons == "OkCancel") {
    labels = {"Ok", "Cancel"};
  } else if (buttons == "YesNo") {
    labels = {"Yes", "No"};
  } else if (buttons == "YesNoCancel") {
    labels = {"Yes", "No", "Cancel"};
  } else if (buttons.is_object()) {
    // This fixed key order sets the button order, whatever the object's own order. {cancel:
    // "Keep", ok: "Delete"} gives Delete, then Keep, and so "Keep" is the answer on dismissal.
    // Values that are not strings are skipped.
    for (const char* key : {"yes", "no", "ok", "cancel"}) {
      auto it = buttons.find(key);
      if (it != buttons.end() && it->is_string()) labels.push_back(it->get<std::string>());
    }
    if (labels.empty()) return fail("invalid value for key buttons");
  } else {
    return fail("invalid value for key buttons");
  }
  // Closing the dialog counts as its most cautious answer: the last button.
  dialog.dismissed = labels.back();
  return {};
}

Result<platform::MessageDialog> message_dialog(const PluginCall& call) {
  platform::MessageDialog dialog;
  dialog.message = QX_TRY(plugin_arg<std::string>(call, "message"));
  dialog.title = QX_TRY(optional_arg<std::string>(call, "title"));
  const auto kind = QX_TRY(optional_arg<std::string>(call, "kind")).value_or("info");
  if (kind == "warning") {
    dialog.kind = platform::MessageKind::Warning;
  } else if (kind == "error") {
    dialog.kind = platform::MessageKind::Error;
  } else if (kind != "info") {
    return fail("invalid value for key kind");
  }
  auto buttons = QX_TRY(optional_arg<nlohmann::json>(call, "buttons"));
  // Absent buttons become null, which set_buttons reads as a single "Ok".
  QX_TRY_VOID(set_buttons(dialog, buttons.value_or(nullptr)));
  return dialog;
}

Result<platform::FileDialog> file_dialog(const PluginCall& call, bool save) {
  platform::FileDialog dialog;
  dialog.save = save;
  // For a save, the && stops before the argument is read, so directory and multiple are ignored
  // even when badly typed.
  dialog.directory = !save && QX_TRY(optional_arg<bool>(call, "directory")).value_or(false);
  dialog.multiple = !save && QX_TRY(optional_arg<bool>(call, "multiple")).value_or(false);
  dialog.title = QX_TRY(optional_arg<std::string>(call, "title"));
  dialog.default_path = QX_TRY(optional_arg<std::string>(call, "defaultPath"));
  const auto filters = QX_TRY(optional_arg<nlohmann::json>(call, "filters")).value_or(nlohmann::json::array());
  // at and get throw on a missing key or a wrong type; the catch turns that into a failed Result,
  // so one bad filter rejects the whole request.
  try {
    for (const auto& filter : filters) {
      dialog.filters.push_back(
          {filter.at("name").get<std::string>(), filter.at("extensions").get<std::vector<std::string>>()});
    }
  } catch (const nlohmann::json::exception&) {
    return fail("invalid value for key filters");
  }
  return dialog;
}

// The answers come from the display's thread; std::function wants a copyable owner of the call.
Status show_message(PluginCall& call) {
  auto dialog = QX_TRY(message_dialog(call));
  platform::show_message(std::move(dialog), [call = std::make_shared<PluginCall>(std::move(call))](
                                                std::string pressed) { reply_value(call->reply, pressed); });
  return {};
}

Status show_file_dialog(PluginCall& call, bool save) {
  auto dialog = QX_TRY(file_dialog(call, save));
  // Taken now because dialog is moved away in the next call, while the callback still needs the
  // flag.
  const bool many = dialog.multiple;
  platform::show_file_dialog(
      std::move(dialog), [call = std::make_shared<PluginCall>(std::move(call)), many](std::vector<std::string> paths) {
        // No chosen path answers null. Otherwise the flag, not the number of paths, sets the
        // shape: a single "/a" is sent as an array when multiple was asked for, and as a plain
        // string when not.
        if (paths.empty()) return call->reply.json("null");
        reply_value(call->reply, many ? nlohmann::json(paths) : nlohmann::json(paths.front()));
      });
  return {};
}

class DialogPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "dialog"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command != "message" && command != "open" && command != "save") return false;
    // Checked before the arguments, so without a display even a malformed call gets this error.
    if (!platform::dialogs_available()) {
      call.reply.error("Dialogs need a window display");
      return true;
    }
    // Success means only that the dialog was handed over; the reply comes later from the callback.
    // By then call has been moved from, so it may be used below only on failure.
    Status shown = command == "message" ? show_message(call) : show_file_dialog(call, command == "save");
    if (!shown) call.reply.error(shown.error());
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace quorex::shell
