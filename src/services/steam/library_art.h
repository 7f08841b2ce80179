#pragma once

// Choosing a Steam game's cover, hero and icon images from the library cache folders.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorex::steam {

struct SteamGameArt {
  std::optional<std::filesystem::path> cover;
  std::optional<std::filesystem::path> hero;
  std::optional<std::filesystem::path> icon;

  friend bool operator==(const SteamGameArt&, const SteamGameArt&) = default;
};

inline constexpr std::size_t kArtImagesPerApp = 2500;
inline constexpr int kArtDepthLimit = 12;

// The folders in order of preference; the first that gives a cover ends the search.
SteamGameArt read_steam_game_assets(std::span<const std::filesystem::path> folders, std::uint32_t app_id);

// The best-scoring existing file that one of the appinfo asset names points to.
std::optional<std::filesystem::path> match_appinfo_assets(std::span<const std::filesystem::path> folders,
                                                          std::uint32_t app_id,
                                                          std::span<const std::string> asset_names);

// How much a path looks like a cover.
int steam_art_score(const std::filesystem::path& path);

}  // namespace quorex::steam
