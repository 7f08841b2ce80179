#include <memory>

#include "shell/file_clipboard.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

constexpr const char* kNoDisplay =
    "Files cannot be copied to or from other programs without a window display (quorex --serve)";

Result<ClipboardFileList> file_list(const PluginCall& call) {
  ClipboardFileList list;
  const auto operation = QX_TRY(plugin_arg<std::string>(call, "operation"));
  if (operation == "cut") {
    list.operation = FileClipboardOperation::Cut;
  } else if (operation != "copy") {
    return fail("invalid value for key operation: \"" + operation + "\" is neither \"copy\" nor \"cut\"");
  }
  list.paths = QX_TRY(plugin_arg<std::vector<std::string>>(call, "paths"));
  if (list.paths.empty()) return fail("Failed to put files on the clipboard: no paths were given");
  for (const auto& path : list.paths) {
    if (!path.starts_with('/')) return fail("Failed to put " + path + " on the clipboard: the path is not absolute");
    if (path.find('\0') != std::string::npos) return fail("Failed to put a path on the clipboard: it holds a NUL byte");
  }
  return list;
}

// A list with `ours` true when this program put it there; null when the clipboard holds no list.
nlohmann::json contents_json(const ClipboardContents& contents) {
  if (!contents.list) return nullptr;
  const auto& list = *contents.list;
  return {{"paths", list.paths},
          {"operation", list.operation == FileClipboardOperation::Cut ? "cut" : "copy"},
          {"ours", contents.ours}};
}

// File lists on the desktop clipboard, shared with other file managers; only a window display has one.
class ClipboardPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "clipboard"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command != "write_files" && command != "read_files") return false;
    auto clipboard = call.app.state<FileClipboard>();
    if (!clipboard) {
      call.reply.error(kNoDisplay);
      return true;
    }
    // The answers come from the display's thread; std::function wants a copyable owner of the call.
    auto owner = std::make_shared<PluginCall>(std::move(call));
    if (command == "read_files") {
      clipboard->read([owner](ClipboardContents contents) { reply_value(owner->reply, contents_json(contents)); });
      return true;
    }
    auto list = file_list(*owner);
    if (!list) {
      owner->reply.error(list.error());
      return true;
    }
    clipboard->write(std::move(*list), [owner](Status written) { answer(owner->reply, written); });
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_clipboard_plugin() { return std::make_unique<ClipboardPlugin>(); }

}  // namespace quorex::shell
