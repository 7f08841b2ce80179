#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/result.h"
#include "shell/app.h"

namespace quorex::commands {

Result<std::map<std::string, std::string>> get_system_paths_cmd();
Result<std::string> get_drag_icon_path_cmd(std::reference_wrapper<shell::App> app);
Status reveal_quorex_home_cmd(std::reference_wrapper<shell::App> app);
Result<std::string> get_state_file_path_cmd(std::string name);
Result<std::string> backup_session_state_cmd();
// Window effects that cannot be drawn, and missing windows, never reach the caller.
Status apply_window_transparency_cmd(std::reference_wrapper<shell::App> app, bool enabled);

}  // namespace quorex::commands
