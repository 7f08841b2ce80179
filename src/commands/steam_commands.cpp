/*
 * Looks up a game by its install path, searching the default Steam roots.
 */
#include "commands/steam_commands.h"

namespace quorex::commands {

Result<steam::SteamGameInfo> get_steam_game_preview_cmd(std::string install_path) {
  return steam::scan_steam_library(install_path, steam::default_steam_roots());
}

}  // namespace quorex::commands
