/*
 * Opens URLs and paths in outside programs and reveals files in their folder. Arguments are read
 * and checked on the calling thread, and the platform call then runs on the blocking pool, where
 * the call is answered. For `open_url` and `open_path` the scope check must come before
 * `run_blocking`, which moves the call, its access data included, into the queued work.
 */
#include <filesystem>

#include "core/io_error.h"
#include "platform/opener.h"
#include "shell/plugins/opener_scope.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// Purely textual, with no disk access, so it may run on the calling thread. "/home/a/../b" becomes
// "/home/b", and the scope globs are matched against that form.
Result<std::filesystem::path> absolute_path(const std::string& text) {
  std::filesystem::path path(text);
  if (!path.is_absolute()) return fail("Failed to open " + text + ": the path is not absolute");
  return path.lexically_normal();
}

Result<std::vector<std::filesystem::path>> reveal_paths(const PluginCall& call) {
  std::vector<std::string> texts;
  // A "paths" list wins over "path"; the single "path" is required only when "paths" is absent or
  // null.
  if (auto paths = QX_TRY(optional_arg<std::vector<std::string>>(call, "paths"))) {
    texts = std::move(*paths);
  } else {
    texts.push_back(QX_TRY(plugin_arg<std::string>(call, "path")));
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& text : texts) {
    auto path = QX_TRY(absolute_path(text));
    std::error_code ec;
    // A file that is simply missing leaves `ec` clear, so ENOENT is put in for the message. One
    // bad entry fails the whole call before anything is revealed.
    if (!std::filesystem::exists(path, ec)) {
      return fail("Failed to reveal " + text + ": " + io_error_text(ec ? ec.value() : ENOENT));
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

class OpenerPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "opener"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "open_url") {
      open_url(call);
    } else if (command == "open_path") {
      open_path(call);
    } else if (command == "reveal_item_in_dir") {
      run_blocking(call, [](PluginCall& call) {
        auto paths = reveal_paths(call);
        // The explicit Status gives both branches one type and selects the `answer` overload that
        // replies null on success.
        answer(call.reply, paths ? platform::reveal_items(*paths) : Status(fail(paths.error())));
      });
    } else {
      return false;
    }
    return true;
  }

 private:
  static void open_url(PluginCall& call) {
    auto url = plugin_arg<std::string>(call, "url");
    auto with = optional_arg<std::string>(call, "with");
    if (!url || !with) return call.reply.error(!url ? url.error() : with.error());
    if (!url_allowed(call.access, *url)) return call.reply.error("Not allowed to open url " + *url);
    // The strings are moved into the closure because it runs after this function has returned.
    run_blocking(call, [url = std::move(*url), with = std::move(*with)](PluginCall& call) {
      answer(call.reply, platform::open_uri(url, with));
    });
  }

  static void open_path(PluginCall& call) {
    auto text = plugin_arg<std::string>(call, "path");
    auto with = optional_arg<std::string>(call, "with");
    if (!text || !with) return call.reply.error(!text ? text.error() : with.error());
    auto path = absolute_path(*text);
    if (!path) return call.reply.error(path.error());
    // The glob sees the same normalised path that is opened below, while the error quotes the text
    // as the caller wrote it.
    if (!path_allowed(call.access, path->string())) return call.reply.error("Not allowed to open path " + *text);
    run_blocking(call, [path = std::move(*path), with = std::move(*with)](PluginCall& call) {
      answer(call.reply, platform::open_path(path, with));
    });
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace quorex::shell
