/*
 * Shared helpers that pick the window a command is meant for and shape sizes, positions and
 * monitors as JSON.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/plugins/plugin.h"
#include "shell/windows.h"

namespace quorex::shell {

// The window a window or webview command acts on: its `label` argument, else the caller's.
inline std::string target_window(const PluginCall& call) {
  // A label that is not a string, such as 5, is ignored like a missing one, and the caller's own
  // window is used.
  if (call.args.is_object()) {
    auto it = call.args.find("label");
    if (it != call.args.end() && it->is_string()) return it->get<std::string>();
  }
  return call.window_label;
}

inline nlohmann::json size_json(const std::pair<double, double>& size) {
  return {{"width", size.first}, {"height", size.second}};
}

inline nlohmann::json position_json(const std::pair<double, double>& position) {
  return {{"x", position.first}, {"y", position.second}};
}

// The name is always null, while size and position are nested objects.
inline nlohmann::json monitor_json(const Monitor& monitor) {
  return {{"name", nullptr},
          {"size", size_json({monitor.width, monitor.height})},
          {"position", position_json({monitor.x, monitor.y})},
          {"scaleFactor", monitor.scale}};
}

}  // namespace quorex::shell
