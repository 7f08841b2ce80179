#pragma once

// The Steam game preview of one installed game folder (library/steamapps/common/<game>):
// its app id, manifest facts, appinfo details, play records and library cache artwork.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::steam {

struct SteamGameInfo {
  std::optional<std::uint32_t> appId;
  std::optional<std::string> name;
  std::optional<std::string> installdir;
  std::optional<std::uint64_t> sizeOnDisk;
  std::optional<std::uint64_t> lastUpdated;
  std::optional<std::uint64_t> buildId;
  std::optional<std::string> developer;
  std::optional<std::string> publisher;
  std::optional<std::string> gameType;
  std::optional<std::string> oslist;
  std::optional<std::string> homepage;
  std::optional<std::uint64_t> lastPlayed;
  std::optional<std::uint64_t> playtimeSeconds;
  std::optional<std::string> librarycacheRoot;
  std::optional<std::string> coverPath;
  std::optional<std::string> heroPath;
  std::optional<std::string> iconPath;
  std::optional<std::string> errorHint;
};

template <std::same_as<SteamGameInfo> T>
auto json_description(json::Tag<T>) {
  using G = T;
  return json::record<G>(
      "SteamGameInfo", json::optional("appId", &G::appId), json::optional("name", &G::name),
      json::optional("installdir", &G::installdir), json::optional("sizeOnDisk", &G::sizeOnDisk),
      json::optional("lastUpdated", &G::lastUpdated), json::optional("buildId", &G::buildId),
      json::optional("developer", &G::developer), json::optional("publisher", &G::publisher),
      json::optional("gameType", &G::gameType), json::optional("oslist", &G::oslist),
      json::optional("homepage", &G::homepage), json::optional("lastPlayed", &G::lastPlayed),
      json::optional("playtimeSeconds", &G::playtimeSeconds), json::optional("librarycacheRoot", &G::librarycacheRoot),
      json::optional("coverPath", &G::coverPath), json::optional("heroPath", &G::heroPath),
      json::optional("iconPath", &G::iconPath), json::optional("errorHint", &G::errorHint));
}

inline constexpr std::size_t kManifestSearchLimit = 4000;
inline constexpr std::size_t kSteamSmallFileLimit = std::size_t{1} << 20;

// The Steam client's own folders on this machine, where they exist: ~/.steam/steam, then
// ~/.local/share/Steam (one entry per folder when one is a link to the other).
std::vector<std::filesystem::path> default_steam_roots();

// The game folder is a directory whose parent is "common" and grandparent "steamapps" (ASCII
// letter case ignored).
bool is_direct_steam_game_dir(const std::filesystem::path& path);

// The first `"<key>"` white space `"<value>"` of a manifest's text.
std::optional<std::string> read_acf_value(std::string_view text, std::string_view key);
std::optional<std::uint64_t> read_appmanifest_number(std::string_view text, std::string_view key);

// "Path is not a directory", "Not a direct steamapps/common game folder", "Invalid folder
// name" or "Invalid steamapps path" for a folder that is not a game folder; else the record,
// null where nothing was found. Once `stop` is set the scan ends soon with "Steam preview
// stopped".
Result<SteamGameInfo> scan_steam_library(const std::string& install_path,
                                         std::span<const std::filesystem::path> default_roots,
                                         const std::atomic_bool* stop = nullptr);

}  // namespace quorex::steam
