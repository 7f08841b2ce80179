#include "support/xtest_pointer.h"

#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

namespace quorex::testing {

namespace {

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

}  // namespace

bool xtest_pointer_available() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XTestQueryExtension(xdisplay(), &event_base, &error_base, &major, &minor) != 0;
}

void xtest_move_pointer(int x, int y) {
  XTestFakeMotionEvent(xdisplay(), -1, x, y, CurrentTime);
  XFlush(xdisplay());
}

void xtest_press_button(bool down) {
  XTestFakeButtonEvent(xdisplay(), 1, down ? True : False, CurrentTime);
  XFlush(xdisplay());
}

}  // namespace quorex::testing
