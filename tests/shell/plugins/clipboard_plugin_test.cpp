/*
 * Calls the clipboard plug-in's commands through a harness and compares the text or JSON that
 * comes back. The plug-in finds its clipboard among the objects the app manages, so a test either
 * registers a fake there or leaves it out to get the refusal.
 */
#include <gtest/gtest.h>

#include "shell/file_clipboard.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {
namespace {

using testing::PluginHarness;

// Answers both calls before they return, so a test needs no event loop. The field written stays
// empty until a write gets through.
class FakeClipboard final : public FileClipboard {
 public:
  void write(ClipboardFileList list, std::function<void(Status)> done) override {
    written = std::move(list);
    done({});
  }
  void read(std::function<void(ClipboardContents)> done) override { done(held); }

  std::optional<ClipboardFileList> written;
  ClipboardContents held;
};

TEST(ClipboardPlugin, RefusesWithoutAWindowDisplay) {
  PluginHarness harness(make_clipboard_plugin());
  const std::string refusal =
      "error: Files cannot be copied to or from other programs without a window display (quorex --serve)";
  EXPECT_EQ(harness.call("read_files"), refusal);
  EXPECT_EQ(harness.call("write_files", {{"paths", {"/a"}}, {"operation", "copy"}}), refusal);
}

TEST(ClipboardPlugin, WritesAndReadsListsThroughTheDisplaysClipboard) {
  PluginHarness harness(make_clipboard_plugin());
  auto clipboard = std::make_shared<FakeClipboard>();
  harness.app().manage<FileClipboard>(clipboard);

  EXPECT_EQ(harness.call("write_files", {{"paths", {"/a b", "/c"}}, {"operation", "cut"}}), "null");
  EXPECT_EQ(clipboard->written, (ClipboardFileList{{"/a b", "/c"}, FileClipboardOperation::Cut}));

  // A clipboard that holds no file list answers null, not an error.
  EXPECT_EQ(harness.call("read_files"), "null");
  clipboard->held = {ClipboardFileList{{"/x"}, FileClipboardOperation::Copy}, false};
  EXPECT_EQ(harness.value("read_files"), nlohmann::json({{"paths", {"/x"}}, {"operation", "copy"}, {"ours", false}}));
  clipboard->held.ours = true;
  EXPECT_EQ(harness.value("read_files")["ours"], true);
}

TEST(ClipboardPlugin, RefusesListsItCannotOffer) {
  PluginHarness harness(make_clipboard_plugin());
  auto clipboard = std::make_shared<FakeClipboard>();
  harness.app().manage<FileClipboard>(clipboard);
  // Each row breaks one rule. A single relative path refuses the whole list, even though /a beside
  // it is fine.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {{{"paths", {"/a"}}, {"operation", "move"}},
       "error: invalid value for key operation: \"move\" is neither \"copy\" nor \"cut\""},
      {{{"paths", {"/a", "b"}}, {"operation", "copy"}}, "error: Failed to put b on the clipboard: the path is not absolute"},
      {{{"paths", nlohmann::json::array()}, {"operation", "copy"}},
       "error: Failed to put files on the clipboard: no paths were given"},
      {{{"operation", "copy"}}, "error: missing required key paths"},
  };
  for (const auto& [args, answer] : cases) EXPECT_EQ(harness.call("write_files", args), answer) << args.dump();
  // All the rows share this clipboard, so one refused list slipping through would show here.
  EXPECT_FALSE(clipboard->written);
  // An unknown command gets an answer of its own, distinct from an error.
  EXPECT_EQ(harness.call("read_text"), "<not handled>");
}

}  // namespace
}  // namespace quorex::shell
