/*
 * Keeps a mutex-guarded list of labelled entries that stands in for real windows. create and
 * destroy change the list, while lookups go through known or a scan of their own and answer with a
 * stored or a fixed value. Hooks run once the lock is released, so a hook may call back into this
 * object. The hooks are read without the lock, so set_hooks has to come before other threads use
 * the object.
 */
#include "shell/headless_windows.h"

#include <algorithm>

namespace quorex::shell {

std::vector<std::string> HeadlessWindows::labels() {
  std::scoped_lock lock(mutex_);
  std::vector<std::string> out;
  for (const auto& w : windows_) out.push_back(w.label);
  return out;
}

bool HeadlessWindows::exists(const std::string& label) { return known(label).has_value(); }

Status HeadlessWindows::create(const WindowOptions& options) {
  {
    std::scoped_lock lock(mutex_);
    // The check and the push share one lock, so two threads creating the same label cannot both
    // succeed.
    if (std::any_of(windows_.begin(), windows_.end(), [&](const Entry& w) { return w.label == options.label; })) {
      return fail("a window with the label `" + options.label + "` already exists");
    }
    windows_.push_back(Entry{options.label, options.title, options.width, options.height});
  }
  // mutex_ is not recursive: inside the scope above, a hook that asked for labels would deadlock.
  if (hooks_.created) hooks_.created(options);
  return {};
}

Status HeadlessWindows::destroy(const std::string& label) {
  {
    std::scoped_lock lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Entry& w) { return w.label == label; });
    // Of two racing calls for one window, only the one that erases the entry gets as far as the
    // hook.
    if (it == windows_.end()) return fail("window not found");
    windows_.erase(it);
  }
  if (hooks_.destroyed) hooks_.destroyed(label);
  return {};
}

Status HeadlessWindows::show(const std::string& label) {
  QX_TRY_VOID(known(label));
  if (hooks_.shown) hooks_.shown(label);
  return {};
}

Status HeadlessWindows::focus(const std::string& label) {
  QX_TRY_VOID(known(label));
  if (hooks_.focused) hooks_.focused(label);
  return {};
}

// Takes the mutex itself, so it must not be called with the lock held. Success tells only that the
// window existed at that moment; another thread may destroy it before the caller goes on.
Status HeadlessWindows::known(const std::string& label) {
  std::scoped_lock lock(mutex_);
  if (std::any_of(windows_.begin(), windows_.end(), [&](const Entry& w) { return w.label == label; })) return {};
  return fail("window not found");
}

Result<bool> HeadlessWindows::is_focused(const std::string& label) {
  QX_TRY_VOID(known(label));
  return false;
}
Result<bool> HeadlessWindows::is_visible(const std::string& label) {
  QX_TRY_VOID(known(label));
  return true;
}
Result<bool> HeadlessWindows::is_maximized(const std::string& label) {
  QX_TRY_VOID(known(label));
  return false;
}
Result<bool> HeadlessWindows::is_minimized(const std::string& label) {
  QX_TRY_VOID(known(label));
  return false;
}
Result<bool> HeadlessWindows::is_fullscreen(const std::string& label) {
  QX_TRY_VOID(known(label));
  return false;
}

// Scans under its own lock instead of calling known, so the entry cannot be erased between the
// check and the copy of its title.
Result<std::string> HeadlessWindows::title(const std::string& label) {
  std::scoped_lock lock(mutex_);
  for (const auto& w : windows_) {
    if (w.label == label) return w.title;
  }
  return fail("window not found");
}

// Fails even for a known label.
Result<Monitor> HeadlessWindows::current_monitor(const std::string&) { return fail("no monitor without a display"); }
Result<double> HeadlessWindows::scale_factor(const std::string& label) {
  QX_TRY_VOID(known(label));
  return 1.0;
}
Result<std::pair<double, double>> HeadlessWindows::outer_size(const std::string& label) { return inner_size(label); }
Result<std::pair<double, double>> HeadlessWindows::outer_position(const std::string& label) {
  QX_TRY_VOID(known(label));
  return std::pair{0.0, 0.0};
}
// Reports the size given at creation. set_size only checks the label, so a window created at 800
// by 600 still answers 800 by 600 after a resize.
Result<std::pair<double, double>> HeadlessWindows::inner_size(const std::string& label) {
  std::scoped_lock lock(mutex_);
  for (const auto& w : windows_) {
    if (w.label == label) return std::pair{w.width, w.height};
  }
  return fail("window not found");
}

}  // namespace quorex::shell
