#pragma once

#include <string_view>

namespace quorex::commands {

// Calls the interface relays for a community plug-in carry the plug-in's id in this header; the
// command table sends every such call through the plug-in call guard first.
inline constexpr std::string_view kPluginHeader = "X-Quorex-Plugin";

}  // namespace quorex::commands
