#include "services/steam/library_scan.h"

#include <algorithm>
#include <cstdlib>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/files/path_argument.h"
#include "services/steam/appinfo.h"
#include "services/steam/library_art.h"
#include "services/steam/user_data.h"
#include "services/steam/vdf_text.h"
#include "services/steam/paths.h"

namespace quorex::steam {

namespace fs = std::filesystem;

namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool has_name(const fs::path& path, std::string_view name) {
  const auto text = path.filename().native();
  return is_valid_utf8(text) && ascii_equal_ignoring_case(text, name);
}

std::optional<std::uint32_t> parse_app_id(std::string_view text) {
  auto value = parse_unsigned(text);
  if (!value || *value > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> app_id_from_file(const fs::path& game) {
  auto text = read_utf8_file(game / "steam_appid.txt", kSteamSmallFileLimit);
  if (!text || text->empty()) return std::nullopt;
  std::string_view line(*text);
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return parse_app_id(line);
}

std::optional<std::string> read_appmanifest_by_id(const fs::path& steamapps, std::uint32_t app_id) {
  return read_utf8_file(steamapps / ("appmanifest_" + std::to_string(app_id) + ".acf"), kSteamSmallFileLimit);
}

struct FoundManifest {
  std::uint32_t app_id;
  std::string text;
};

bool stopped(const std::atomic_bool* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

std::optional<FoundManifest> find_appmanifest_by_installdir(const fs::path& steamapps, const std::string& folder_name,
                                                            const std::atomic_bool* stop) {
  std::error_code error;
  fs::directory_iterator listing(steamapps, error);
  if (error) return std::nullopt;
  const auto wanted = to_lower_full(folder_name);
  std::size_t seen = 0;
  for (auto it = listing; it != fs::directory_iterator(); it.increment(error)) {
    if (error || stopped(stop)) return std::nullopt;
    const auto name = to_utf8_lossy(it->path().filename().native());
    if (name.size() < 12 || !name.starts_with("appmanifest_") || !name.ends_with(".acf")) continue;
    if (++seen > kManifestSearchLimit) return std::nullopt;
    auto text = read_utf8_file(it->path(), kSteamSmallFileLimit);
    if (!text) continue;
    auto installdir = read_acf_value(*text, "installdir");
    if (!installdir || to_lower_full(*installdir) != wanted) continue;
    auto id_text = read_acf_value(*text, "appid");
    if (!id_text) continue;
    if (auto id = parse_app_id(*id_text)) return FoundManifest{*id, std::move(*text)};
  }
  return std::nullopt;
}

std::string path_text(const fs::path& path) { return to_utf8_lossy(path.native()); }

}  // namespace

std::vector<fs::path> default_steam_roots() {
  std::vector<fs::path> roots;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return roots;
  std::vector<fs::path> canonical;
  for (const auto& folder : {fs::path(home) / ".steam" / "steam", fs::path(home) / ".local" / "share" / "Steam"}) {
    if (!names_directory(folder)) continue;
    std::error_code error;
    auto resolved = fs::canonical(folder, error);
    if (error) resolved = folder;
    if (std::find(canonical.begin(), canonical.end(), resolved) != canonical.end()) continue;
    canonical.push_back(resolved);
    roots.push_back(folder);
  }
  return roots;
}

bool is_direct_steam_game_dir(const fs::path& path) {
  if (!names_directory(path)) return false;
  auto parent = parent_of(path);
  if (!parent || !has_name(*parent, "common")) return false;
  auto grandparent = parent_of(*parent);
  return grandparent && has_name(*grandparent, "steamapps");
}

std::optional<std::string> read_acf_value(std::string_view text, std::string_view key) {
  auto found = quoted_values_after(text, key, 1);
  if (found.empty()) return std::nullopt;
  return std::string(found.front());
}

std::optional<std::uint64_t> read_appmanifest_number(std::string_view text, std::string_view key) {
  auto value = read_acf_value(text, key);
  if (!value) return std::nullopt;
  return parse_unsigned(*value);
}

Result<SteamGameInfo> scan_steam_library(const std::string& install_path, std::span<const fs::path> default_roots,
                                         const std::atomic_bool* stop) {
  const auto stopped_error = [] { return fail("Steam preview stopped"); };
  if (!files::check_absolute_path(install_path)) return fail("Path is not a directory");
  fs::path game(install_path);
  while (game.has_relative_path() && !game.has_filename()) game = game.parent_path();
  if (!names_directory(game)) return fail("Path is not a directory");
  if (!is_direct_steam_game_dir(game)) return fail("Not a direct steamapps/common game folder");
  const auto folder_name = game.filename().native();
  if (folder_name.empty() || !is_valid_utf8(folder_name)) return fail("Invalid folder name");
  auto common = parent_of(game);
  auto steamapps = common ? parent_of(*common) : std::nullopt;
  if (!common || !steamapps) return fail("Invalid steamapps path");
  const auto library = parent_of(*steamapps);

  std::vector<fs::path> cache_folders;
  auto push_unique = [&](const fs::path& path) {
    if (std::find(cache_folders.begin(), cache_folders.end(), path) == cache_folders.end()) {
      cache_folders.push_back(path);
    }
  };
  if (library) push_unique(*library / "appcache" / "librarycache");
  for (const auto& root : default_roots) push_unique(root / "appcache" / "librarycache");
  std::erase_if(cache_folders, [](const fs::path& path) { return !names_directory(path); });

  SteamGameInfo info;
  info.appId = app_id_from_file(game);
  std::optional<std::string> manifest;
  if (info.appId) {
    manifest = read_appmanifest_by_id(*steamapps, *info.appId);
    if (!manifest) {
      if (auto found = find_appmanifest_by_installdir(*steamapps, folder_name, stop)) manifest = std::move(found->text);
    }
  } else if (auto found = find_appmanifest_by_installdir(*steamapps, folder_name, stop)) {
    info.appId = found->app_id;
    manifest = std::move(found->text);
  }
  if (manifest) {
    info.name = read_acf_value(*manifest, "name");
    info.sizeOnDisk = read_appmanifest_number(*manifest, "SizeOnDisk");
    info.lastUpdated = read_appmanifest_number(*manifest, "LastUpdated");
    info.buildId = read_appmanifest_number(*manifest, "buildid");
    info.installdir = read_acf_value(*manifest, "installdir");
  }

  if (stopped(stop)) return stopped_error();
  if (info.appId) {
    const auto id = *info.appId;
    const auto details = read_steam_appinfo(steam_appinfo_candidates(library, default_roots), id, stop);
    if (stopped(stop)) return stopped_error();
    info.developer = details.developer;
    info.publisher = details.publisher;
    info.gameType = details.app_type;
    info.oslist = details.oslist;
    info.homepage = details.homepage;
    if (details.name) info.name = details.name;

    auto art = read_steam_game_assets(cache_folders, id);
    if (stopped(stop)) return stopped_error();
    const auto stats = read_steam_localconfig(game, library, id, default_roots);
    info.lastPlayed = stats.last_played;
    info.playtimeSeconds = stats.playtime_seconds;
    if (!details.library_assets.empty()) {
      if (auto matched = match_appinfo_assets(cache_folders, id, details.library_assets)) {
        if (!art.cover || steam_art_score(*matched) > steam_art_score(*art.cover)) art.cover = matched;
      }
    }
    if (art.cover) info.coverPath = path_text(*art.cover);
    if (art.hero) info.heroPath = path_text(*art.hero);
    if (art.icon) info.iconPath = path_text(*art.icon);
    if (!art.cover && !art.hero) {
      info.errorHint = "No librarycache artwork found; open the game in Steam once to refresh cache.";
    }
  } else {
    info.errorHint = "Could not resolve Steam app id (steam_appid.txt or appmanifest).";
  }
  if (!cache_folders.empty()) info.librarycacheRoot = path_text(cache_folders.front());
  return info;
}

}  // namespace quorex::steam
