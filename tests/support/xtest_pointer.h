#pragma once

namespace quorex::testing {

// The pointer of GDK's X display, moved and pressed through XTest as a hand does; the X
// headers stay in the source, away from names they would redefine.
bool xtest_pointer_available();  // an X display with the XTest extension
void xtest_move_pointer(int x, int y);
void xtest_press_button(bool down);  // the left button

}  // namespace quorex::testing
