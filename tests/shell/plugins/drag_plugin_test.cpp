/*
 * Runs the drag plug-in inside a harness against a fake display service that ends each drag at
 * once with a preset outcome. A test registers the fake with the harness's app, calls start_drag,
 * then compares the text answer with the request the fake kept. Without a registered service the
 * command must refuse. Bad arguments must be answered by the plug-in itself, before the service is
 * reached.
 */
#include <gtest/gtest.h>

#include "shell/file_drag_out.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {
namespace {

using testing::PluginHarness;

// Calls done before start returns, so no drag loop or second thread is needed and the request can
// be read as soon as the harness call comes back.
class FakeDragOut final : public FileDragOut {
 public:
  void start(FileDragRequest request, std::function<void(Result<DragOutcome>)> done) override {
    started = std::move(request);
    done(outcome);
  }

  std::optional<FileDragRequest> started;
  // Set this before the call whose ending it decides. As a Result it can also hold a failure,
  // whose message must come back as the error text.
  Result<DragOutcome> outcome = DragOutcome::Dropped;
};

TEST(DragPlugin, RefusesWithoutAWindowDisplay) {
  PluginHarness harness(make_drag_plugin());
  EXPECT_EQ(harness.call("start_drag", {{"items", {"/a"}}, {"icon", ""}}),
            "error: Files cannot be dragged out to other programs without a window display (quorex --serve)");
}

TEST(DragPlugin, HandsTheItemsAndIconToTheDisplayAndAnswersHowTheDragEnded) {
  PluginHarness harness(make_drag_plugin());
  auto drag_out = std::make_shared<FakeDragOut>();
  // Registered under the interface type rather than the fake's own, because the plug-in knows only
  // the interface.
  harness.app().manage<FileDragOut>(drag_out);

  EXPECT_EQ(harness.call("start_drag", {{"items", {"/home/ada/a b.png", "/home/ada/c"}}, {"icon", "/home/ada/a b.png"}},
                         {}, "main-2"),
            "\"Dropped\"");
  ASSERT_TRUE(drag_out->started);
  EXPECT_EQ(drag_out->started->window_label, "main-2");
  EXPECT_EQ(drag_out->started->paths, (std::vector<std::string>{"/home/ada/a b.png", "/home/ada/c"}));
  EXPECT_EQ(drag_out->started->icon_path, "/home/ada/a b.png");

  drag_out->outcome = DragOutcome::Cancelled;
  EXPECT_EQ(harness.call("start_drag", {{"items", {"/x"}}}), "\"Cancelled\"");
  // An icon left out of the arguments arrives as an empty path, not as the one from the previous
  // drag.
  EXPECT_EQ(drag_out->started->icon_path, "");

  drag_out->outcome = fail("Failed to start the drag: no mouse button is held on the window");
  EXPECT_EQ(harness.call("start_drag", {{"items", {"/x"}}, {"icon", ""}}),
            "error: Failed to start the drag: no mouse button is held on the window");
}

TEST(DragPlugin, RefusesItemsItCannotOffer) {
  PluginHarness harness(make_drag_plugin());
  auto drag_out = std::make_shared<FakeDragOut>();
  harness.app().manage<FileDragOut>(drag_out);
  // The NUL case gives the length 4 explicitly; without it the string would stop at "/a", which is
  // an acceptable path, and the case would test nothing.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {{{"items", nlohmann::json::array()}}, "error: Failed to start the drag: no items were given"},
      {{{"items", {"/a", "b"}}}, "error: Failed to start the drag of b: the path is not absolute"},
      {{{"items", {std::string("/a\0b", 4)}}}, "error: Failed to start the drag: a path holds a NUL byte"},
      {{{"items", {"/a"}}, {"icon", "icon.png"}},
       "error: Failed to start the drag: the icon path icon.png is not absolute"},
      {{{"items", {1, 2}}}, "error: invalid value for key items"},
      {{{"icon", "/i.png"}}, "error: missing required key items"},
  };
  for (const auto& [args, answer] : cases) EXPECT_EQ(harness.call("start_drag", args), answer) << args.dump();
  // One check after the loop covers the whole table, since the fake keeps a request from the first
  // start onwards.
  EXPECT_FALSE(drag_out->started);
  EXPECT_EQ(harness.call("drag"), "<not handled>");
}

}  // namespace
}  // namespace quorex::shell
