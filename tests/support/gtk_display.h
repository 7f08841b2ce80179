#pragma once

#include "shell/gtk/gtk_windows.h"

namespace quorex::testing {

// Whether GTK could open the display, asked once per test process; without one (no xvfb-run)
// the tests that need it skip.
inline bool gtk_display_open() {
  static const bool opened = [] {
    int argc = 0;
    char** argv = nullptr;
    return shell::GtkWindows::init_display(&argc, &argv).has_value();
  }();
  return opened;
}

}  // namespace quorex::testing
