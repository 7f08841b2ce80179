#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorex::shell {

// Files dragged over a window from other programs, as its page hears them.
enum class WindowDragKind { Enter, Over, Drop, Leave };

// "window-drag-enter", "window-drag-over", "window-drag-drop", "window-drag-leave".
std::string_view window_drag_event_name(WindowDragKind kind);

// {"type":"enter"|"over"|"drop"|"leave","paths":[...],"position":{"x":..,"y":..}}; positions are
// physical pixels from the top left of the page. "over" carries no paths, "leave" neither paths
// nor a position.
std::string window_drag_payload(WindowDragKind kind, const std::vector<std::string>& paths, double x, double y);

}  // namespace quorex::shell
