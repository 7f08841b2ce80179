/*
 * Turns a drag kind, its paths and its position into the event name and JSON text for a page.
 * ordered_json keeps insertion order, so "type" comes first.
 */
#include "shell/window_drag_drop.h"

#include <nlohmann/json.hpp>

namespace quorex::shell {

namespace {

std::string_view type_name(WindowDragKind kind) {
  switch (kind) {
    case WindowDragKind::Enter: return "enter";
    case WindowDragKind::Over: return "over";
    case WindowDragKind::Drop: return "drop";
    case WindowDragKind::Leave: return "leave";
  }
  // Reached only by a value outside the enumeration.
  return "leave";
}

}  // namespace

std::string_view window_drag_event_name(WindowDragKind kind) {
  switch (kind) {
    case WindowDragKind::Enter: return "window-drag-enter";
    case WindowDragKind::Over: return "window-drag-over";
    case WindowDragKind::Drop: return "window-drag-drop";
    case WindowDragKind::Leave: return "window-drag-leave";
  }
  return "window-drag-leave";
}

std::string window_drag_payload(WindowDragKind kind, const std::vector<std::string>& paths, double x, double y) {
  nlohmann::ordered_json payload;
  payload["type"] = type_name(kind);
  // An Enter without paths still carries an empty array, while Over lacks the key.
  if (kind == WindowDragKind::Enter || kind == WindowDragKind::Drop) payload["paths"] = paths;
  // Pairs led by strings build an object: 3 and 4 give {"x":3.0,"y":4.0}.
  if (kind != WindowDragKind::Leave) payload["position"] = {{"x", x}, {"y", y}};
  // Bytes that are not UTF-8 become U+FFFD rather than failing the event.
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorex::shell
