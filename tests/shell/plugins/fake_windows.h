/*
 * Keeps a map from label to window state and implements the window host interface on top of it, so
 * tests need no display. Tests fill or inspect the map directly, while the code under test goes
 * through the interface. Nearly all calls pass through two private helpers, one that changes a
 * window and one that reads a field, and both turn an unknown label into the same "window not
 * found" failure. Sizes cross a unit border: setters multiply by the window's scale and getters
 * return the stored product. Nothing is locked, so calls from several threads must not overlap.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/windows.h"

namespace quorex::testing {

// Windows as plain state; sizes and positions are physical, the setters take logical ones.
class FakeWindows final : public shell::WindowHost {
 public:
  // The defaults describe a visible, decorated, unfocused window at scale 1, where logical and
  // physical sizes are equal.
  struct Window {
    std::string title = "Quorex";
    double width = 1600, height = 1200, x = 0, y = 0, scale = 1;
    bool focused = false, visible = true, maximized = false, minimized = false, fullscreen = false;
    bool decorations = true;
    // Empty until a test sets it, which makes current_monitor fail for a window that does exist.
    std::optional<shell::Monitor> monitor;
  };

  std::map<std::string, Window> windows;

  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    // The map is ordered, so labels come out sorted by name and not in the order the windows were
    // created.
    for (const auto& [label, w] : windows) out.push_back(label);
    return out;
  }
  bool exists(const std::string& label) override { return windows.count(label) > 0; }
  Status create(const shell::WindowOptions& options) override {
    // operator[] adds a window with default state or reuses the one already there. Creating a
    // label twice therefore succeeds, replaces the title and keeps the rest of the state. Of the
    // options only the label and title are used.
    windows[options.label].title = options.title;
    return {};
  }

  Status show(const std::string& l) override {
    return change(l, [](Window& w) { w.visible = true; });
  }
  Status hide(const std::string& l) override {
    return change(l, [](Window& w) { w.visible = false; });
  }
  Status focus(const std::string& l) override {
    // Touches this window alone; another window that had the focus flag keeps it.
    return change(l, [](Window& w) { w.focused = true; });
  }
  Status unminimize(const std::string& l) override {
    return change(l, [](Window& w) { w.minimized = false; });
  }
  Status minimize(const std::string& l) override {
    return change(l, [](Window& w) { w.minimized = true; });
  }
  Status toggle_maximize(const std::string& l) override {
    return change(l, [](Window& w) { w.maximized = !w.maximized; });
  }
  Status set_fullscreen(const std::string& l, bool on) override {
    return change(l, [on](Window& w) { w.fullscreen = on; });
  }
  // Closing removes the window at once, with no step in which the close could be held back.
  Status close(const std::string& l) override { return destroy(l); }
  Status destroy(const std::string& l) override {
    // erase returns how many entries went away, so 0 means the label was unknown.
    if (windows.erase(l) == 0) return fail("window not found");
    return {};
  }
  Status reload(const std::string& l) override {
    // The empty change does nothing to the window but still runs the lookup, so reloading an
    // unknown label fails as the other setters do. Both background setters use the same trick and
    // drop the colour.
    return change(l, [](Window&) {});
  }
  Status set_decorations(const std::string& l, bool on) override {
    return change(l, [on](Window& w) { w.decorations = on; });
  }
  Status set_background(const std::string& l, shell::Rgba) override {
    return change(l, [](Window&) {});
  }
  Status set_webview_background(const std::string& l, shell::Rgba) override {
    return change(l, [](Window&) {});
  }

  Result<bool> is_focused(const std::string& l) override { return read(l, &Window::focused); }
  Result<bool> is_visible(const std::string& l) override { return read(l, &Window::visible); }
  Result<bool> is_maximized(const std::string& l) override { return read(l, &Window::maximized); }
  Result<bool> is_minimized(const std::string& l) override { return read(l, &Window::minimized); }
  Result<bool> is_fullscreen(const std::string& l) override { return read(l, &Window::fullscreen); }
  Result<std::string> title(const std::string& l) override { return read(l, &Window::title); }

  Result<shell::Monitor> current_monitor(const std::string& l) override {
    auto monitor = read(l, &Window::monitor);
    // Two layers can be empty here: the Result when the label is unknown, and the optional inside
    // it when the window has no monitor. Each gets its own message, and the double dereference at
    // the end needs both checks first.
    if (!monitor) return fail(monitor.error());
    if (!*monitor) return fail("the window has no monitor");
    return **monitor;
  }
  Result<double> scale_factor(const std::string& l) override { return read(l, &Window::scale); }
  // The fake has no frame around its windows, so outer and inner size are the same numbers.
  Result<std::pair<double, double>> outer_size(const std::string& l) override { return inner_size(l); }
  Result<std::pair<double, double>> outer_position(const std::string& l) override {
    auto it = windows.find(l);
    if (it == windows.end()) return fail("window not found");
    return std::pair{it->second.x, it->second.y};
  }
  Result<std::pair<double, double>> inner_size(const std::string& l) override {
    auto it = windows.find(l);
    if (it == windows.end()) return fail("window not found");
    return std::pair{it->second.width, it->second.height};
  }
  Status set_size(const std::string& l, double width, double height) override {
    // With scale 2, a logical 800 by 600 is stored as 1600 by 1200, and inner_size then returns
    // 1600 by 1200. A later change of scale does not recompute what is stored.
    return change(l, [=](Window& w) {
      w.width = width * w.scale;
      w.height = height * w.scale;
    });
  }
  Status set_position(const std::string& l, double x, double y) override {
    return change(l, [=](Window& w) {
      w.x = x * w.scale;
      w.y = y * w.scale;
    });
  }

 private:
  // Runs f on the window only if the label is known; otherwise f is not called and nothing
  // changes.
  template <class F>
  Status change(const std::string& label, F&& f) {
    auto it = windows.find(label);
    if (it == windows.end()) return fail("window not found");
    f(it->second);
    return {};
  }
  // The pointer to member picks the field and also fixes T, so one lookup serves bool, double,
  // string and optional fields. The value is returned as a copy.
  template <class T>
  Result<T> read(const std::string& label, T Window::*member) {
    auto it = windows.find(label);
    if (it == windows.end()) return fail("window not found");
    return it->second.*member;
  }
};

}  // namespace quorex::testing
