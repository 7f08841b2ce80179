/*
 * Drives real drags with a simulated pointer and checks what the drop target, the page and the
 * drag plug-in's caller each learn of them. The helpers press and move, and run the GTK loop
 * between steps, because the drag is handled in callbacks on that loop. The outcome is collected
 * in three members: answer for the plug-in's reply, received for the bytes given to the drop
 * target, and window_events for the events meant for the page. In tests that drag out,
 * start_drag() must come before the moves, since it sets the position they continue from and waits
 * for the drag to begin.
 */
#include "shell/gtk/gtk_file_drag_out.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/gtk/gtk_windows.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"
#include "support/gtk_display.h"
#include "support/temp_dir.h"
#include "support/xtest_pointer.h"

namespace quorex::shell {
namespace {

using namespace std::chrono_literals;

// Drags out of the window begun through the drag plug-in, and drags over it, driven with the
// XTest pointer of an X display: run under xvfb-run, else the tests are skipped. Screen layout: the window's page at
// the top left, a drop target of another program to its right, bare root window below both.
class GtkWindowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run to test drags out of the window";
    if (!testing::xtest_pointer_available()) GTEST_SKIP() << "the pointer is moved through XTest on an X display";

    GtkWindows::Hooks hooks;
    hooks.boot = [](const WindowOptions&) { return WindowBoot{"about:blank", "", "about:blank"}; };
    // Stands in for the page: each event becomes one line of label, name and payload, which saw()
    // later searches by its beginning.
    hooks.drag_drop = [this](const std::string& label, std::string_view event, const std::string& payload) {
      std::scoped_lock lock(mutex);
      window_events.push_back(label + " " + std::string(event) + " " + payload);
    };
    windows = std::make_unique<GtkWindows>(std::move(hooks));
    ASSERT_TRUE(
        windows->create(WindowOptions{.label = "main", .width = 300, .height = 200, .x = 0, .y = 0, .center = false}));
    harness.app().manage<FileDragOut>(std::make_shared<GtkFileDragOut>(*windows));

    target = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(target), 400, 0);
    gtk_window_set_default_size(GTK_WINDOW(target), 200, 200);
    GtkTargetEntry uri_list{const_cast<char*>("text/uri-list"), 0, 0};
    // With these defaults GTK itself accepts the motion, asks for the data on a drop and ends the
    // drag, so the handler below has only to keep the bytes.
    gtk_drag_dest_set(target, GTK_DEST_DEFAULT_ALL, &uri_list, 1, GDK_ACTION_COPY);
    // The plus sign turns the lambda into a plain function pointer, which a C signal needs; it can
    // capture nothing, so the fixture comes in as the last argument. A length below zero means
    // that no data came, and is stored as an empty string.
    g_signal_connect(
        target, "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer self) {
          const guchar* bytes = gtk_selection_data_get_data(data);
          const gint length = gtk_selection_data_get_length(data);
          static_cast<GtkWindowDragTest*>(self)->received =
              length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
        }),
        this);
    gtk_widget_show(target);
    view = GTK_WIDGET(windows->web_view("main"));
    // A widget that is not mapped is not yet on the screen, so positions from on_screen() are of
    // use only after this.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(view) && gtk_widget_get_mapped(target); }));
    pump_for(200ms);
  }

  void TearDown() override {
    if (!windows) return;
    // A test that stopped early may have left the button down, and the button state belongs to the
    // display, so it would carry over into the next test.
    testing::xtest_press_button(false);
    pump_for(100ms);
    gtk_widget_destroy(target);
    (void)windows->destroy("main");
    pump_for(50ms);
  }

  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }
  static void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
  }

  // The screen position of a point of a widget.
  static std::pair<int, int> on_screen(GtkWidget* widget, int x, int y) {
    int left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &left, &top);
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    // The origin of a widget's own GDK window is already its corner; otherwise the window belongs
    // to a parent, and the widget's place in it must be added. With the target's corner at 400, 0
    // its point 100, 100 becomes 500, 100.
    if (gtk_widget_get_has_window(widget)) area.x = area.y = 0;
    return {left + area.x + x, top + area.y + y};
  }

  // Moves the pointer there in small steps, as a hand does, giving GTK time between them.
  void move_to(std::pair<int, int> to) {
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      // Multiplying before dividing makes the last step land exactly: over a way of 10 pixels the
      // steps stand at 1, 2, 3, 5, 6, 7, 8 and 10, while 10 / 8 * 8 would stop at 8.
      testing::xtest_move_pointer(from.first + (to.first - from.first) * i / kSteps,
                                  from.second + (to.second - from.second) * i / kSteps);
      pump_for(25ms);
    }
    from = to;
  }
  void button(bool down) {
    testing::xtest_press_button(down);
    pump_for(50ms);
  }

  // Presses on the page and starts a drag of `paths` through the plug-in, as the page does.
  void start_drag(const std::vector<std::string>& paths, const std::string& icon = "") {
    from = on_screen(view, 50, 50);
    testing::xtest_move_pointer(from.first, from.second);
    button(true);
    move_to(on_screen(view, 60, 60));
    call("start_drag", {{"items", paths}, {"icon", icon}});
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // A drag grabs the pointer, so the grab shows that it has begun; moves made sooner could be
    // missed by it. ASSERT leaves only this function, hence ASSERT_NO_FATAL_FAILURE around the
    // calls.
    ASSERT_TRUE(pump_until([&] { return gdk_display_device_is_grabbed(gdk_display_get_default(), pointer); }))
        << "the drag took no pointer grab";
  }

  void call(const std::string& command, nlohmann::json args) {
    auto* self = this;
    PluginCall plugin_call{harness.app(), "main", std::move(args), {}, ReplyChannel([self](Reply reply) {
                             std::scoped_lock lock(self->mutex);
                             self->answer = reply.kind == Reply::Kind::Error ? "error: " + reply.text : reply.text;
                           })};
    // Must be true even for a drag that is refused: the refusal comes through the reply.
    ASSERT_TRUE(plugin->handle(command, plugin_call));
  }
  std::optional<std::string> answered() {
    std::scoped_lock lock(mutex);
    return answer;
  }
  bool saw(const std::string& prefix) {
    std::scoped_lock lock(mutex);
    for (const auto& event : window_events) {
      if (event.starts_with(prefix)) return true;
    }
    return false;
  }
  std::optional<std::string> wait_for_answer() {
    pump_until([&] { return answered().has_value(); });
    return answered();
  }

  testing::TempDir dir;
  testing::PluginHarness harness{make_drag_plugin()};
  std::unique_ptr<ShellPlugin> plugin = make_drag_plugin();
  std::unique_ptr<GtkWindows> windows;
  GtkWidget* view = nullptr;
  GtkWidget* target = nullptr;
  std::pair<int, int> from{0, 0};
  std::string received;
  // Guards answer and window_events, which callbacks fill. received has no lock, as its signal
  // handler runs on the test's thread while the loop is pumped.
  std::mutex mutex;
  std::optional<std::string> answer;
  std::vector<std::string> window_events;
};

TEST_F(GtkWindowDragTest, AnotherProgramsDropTargetReceivesTheFileUris) {
  // Only the second file is created; the first travels as a mere path. The space and the accented
  // letters show whether the URIs are encoded.
  const std::string a = (dir.path() / "a b.txt").string();
  const std::string b = (dir.path() / "\xC3\xA9t\xC3\xA9.png").string();
  // A picture of its own stands under the pointer.
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 300, 150);
  gdk_pixbuf_fill(picture, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(picture, b.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);

  ASSERT_NO_FATAL_FAILURE(start_drag({a, b}, b));
  move_to(on_screen(target, 100, 100));
  button(false);

  EXPECT_EQ(wait_for_answer(), "\"Dropped\"");
  EXPECT_EQ(received,
            "file://" + dir.path().string() + "/a%20b.txt\r\nfile://" + dir.path().string() + "/%C3%A9t%C3%A9.png\r\n");
  EXPECT_FALSE(saw("main window-drag-drop"));
}

TEST_F(GtkWindowDragTest, AReleaseOverNothingCancels) {
  ASSERT_NO_FATAL_FAILURE(start_drag({(dir.path() / "a.txt").string()}));
  move_to(on_screen(view, 150, 350));  // below the window, over the bare root window
  button(false);

  EXPECT_EQ(wait_for_answer(), "\"Cancelled\"");
  EXPECT_EQ(received, "");
}

TEST_F(GtkWindowDragTest, TheDragBackOverTheWindowReachesThePageWithItsPaths) {
  const std::string a = (dir.path() / "a.txt").string();
  ASSERT_NO_FATAL_FAILURE(start_drag({a}));
  move_to(on_screen(view, 150, 350));
  move_to(on_screen(view, 200, 100));
  button(false);

  EXPECT_EQ(wait_for_answer(), "\"Dropped\"");
  // The expected beginnings end after the paths, so the positions that follow in the payload are
  // left open. saw() looks for each event by itself, so their order is not checked either.
  const std::string paths = nlohmann::json::array({a}).dump();
  EXPECT_TRUE(saw("main window-drag-enter {\"type\":\"enter\",\"paths\":" + paths));
  EXPECT_TRUE(saw("main window-drag-leave"));
  EXPECT_TRUE(saw("main window-drag-drop {\"type\":\"drop\",\"paths\":" + paths));
  EXPECT_EQ(received, "");
}

TEST_F(GtkWindowDragTest, FilesDraggedInFromAnotherProgramReachThePage) {
  const std::string a = (dir.path() / "a b.txt").string();
  const auto tool = std::filesystem::path(QUOREX_BINARY).parent_path() / "quorex_drag_source_tool";
  const auto ready = dir.path() / "ready";
  // The other program's window sits below the drop target, over bare root window.
  ASSERT_EQ(std::system(("'" + tool.string() + "' 400 250 'file://" + dir.path().string() + "/a%20b.txt' >'" +
                         ready.string() + "' 2>/dev/null &")
                            .c_str()),
            0);
  // The tool was started in the background, so its first line is awaited as the sign that its
  // window can be used.
  ASSERT_TRUE(pump_until([&] {
    std::ifstream in(ready);
    std::string line;
    return std::getline(in, line) && line == "ready";
  }));
  pump_for(200ms);
  // There is no start_drag() here, so the starting point is set by hand: 50, 50 inside the tool's
  // window at 400, 250.
  from = {450, 300};
  testing::xtest_move_pointer(from.first, from.second);
  button(true);
  move_to(on_screen(view, 100, 100));
  move_to(on_screen(view, 120, 110));
  button(false);

  const std::string paths = nlohmann::json::array({a}).dump();
  EXPECT_TRUE(pump_until([&] { return saw("main window-drag-drop {\"type\":\"drop\",\"paths\":" + paths); }));
  EXPECT_TRUE(saw("main window-drag-enter {\"type\":\"enter\",\"paths\":" + paths));
}

TEST_F(GtkWindowDragTest, ThePagesOwnDragsStayWithThePage) {
  // The page moves an element of its own onto another; its drop names the page's drag data.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), R"(<body style="margin:0">
    <div id="from" draggable="true" style="position:absolute;left:10px;top:10px;width:80px;height:80px;background:red"></div>
    <div id="to" style="position:absolute;left:180px;top:10px;width:80px;height:80px;background:blue"></div>
    <script>
      from.addEventListener("dragstart", (e) => e.dataTransfer.setData("text/plain", "card-7"));
      to.addEventListener("dragover", (e) => e.preventDefault());
      to.addEventListener("drop", (e) => { e.preventDefault(); document.title = "dropped " + e.dataTransfer.getData("text/plain"); });
      document.title = "ready";
    </script></body>)",
                            nullptr);
  // Loading is asynchronous, and the script sets the title last, after its listeners are in place.
  // The title can be null until then, and a string_view must not be made from null.
  ASSERT_TRUE(pump_until([&] {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    return title != nullptr && std::string_view(title) == "ready";
  }));
  from = on_screen(view, 50, 50);
  testing::xtest_move_pointer(from.first, from.second);
  button(true);
  // Leaves the red box, which ends at x 90, for the gap; the next move goes into the blue one,
  // which spans 180 to 260.
  move_to(on_screen(view, 120, 50));
  move_to(on_screen(view, 220, 50));
  button(false);

  EXPECT_TRUE(pump_until([&] {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    return title != nullptr && std::string_view(title) == "dropped card-7";
  })) << webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  // This beginning covers the enter, over, leave and drop events alike.
  EXPECT_FALSE(saw("main window-drag"));
}

TEST_F(GtkWindowDragTest, RefusesWhileNoButtonIsHeld) {
  const auto [x, y] = on_screen(view, 40, 40);
  testing::xtest_move_pointer(x, y);
  pump_for(50ms);
  call("start_drag", {{"items", {"/a"}}});
  EXPECT_EQ(wait_for_answer(), "error: Failed to start the drag: no mouse button is held on the window");
}

}  // namespace
}  // namespace quorex::shell
