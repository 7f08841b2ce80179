#pragma once

// When a game was last played and for how long, from the localconfig.vdf of each Steam user
// on this machine, most recently signed-in users first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/steam/vdf_text.h"

namespace quorex::steam {

struct SteamLocalStats {
  std::optional<std::uint64_t> last_played;       // seconds since 1970
  std::optional<std::uint64_t> playtime_seconds;  // summed, saturating

  friend bool operator==(const SteamLocalStats&, const SteamLocalStats&) = default;
};

// The folder that holds `path`; none for a root or an empty path.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path);

// A trimmed unsigned decimal with at most one leading "+"; none for anything else.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
std::optional<std::uint64_t> vdf_value_as_u64(const VdfValue* value);

// Every "path" value of a libraryfolders.vdf text, in order.
std::vector<std::string> parse_libraryfolders_paths(std::string_view text);

// Adds `folder` (canonical when it resolves) when it holds a `userdata` folder and is not
// listed yet.
void add_steam_root_candidate(std::vector<std::filesystem::path>& roots, std::set<std::string>& seen,
                              const std::filesystem::path& folder);

SteamLocalStats read_steam_localconfig(const std::filesystem::path& game_folder,
                                       const std::optional<std::filesystem::path>& steam_folder, std::uint32_t app_id,
                                       std::span<const std::filesystem::path> default_roots);

}  // namespace quorex::steam
