/*
 * Declares the command that describes the Steam game at an install path.
 */
#pragma once

#include <string>

#include "core/result.h"
#include "services/steam/library_scan.h"

namespace quorex::commands {

Result<steam::SteamGameInfo> get_steam_game_preview_cmd(std::string install_path);

}  // namespace quorex::commands
