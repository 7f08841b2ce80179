#include "services/steam/library_art.h"

#include <string_view>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/steam/paths.h"

namespace quorex::steam {

namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_image_name(std::string_view lower) {
  for (const char* end : {".jpg", ".jpeg", ".png", ".webp"}) {
    if (lower.ends_with(end)) return true;
  }
  return false;
}

// Whether a rule holds for the match text or for the lower-cased file name.
template <class Rule>
bool either(std::string_view match, std::string_view name, Rule rule) {
  return rule(match) || rule(name);
}

int cover_score(std::string_view m, std::string_view n) {
  if (either(m, n, [](auto t) { return contains(t, "library_600x900"); })) return 130;
  if (either(m, n, [](auto t) { return contains(t, "library_capsule"); })) return 125;
  if (either(m, n, [](auto t) { return contains(t, "library_600"); })) return 120;
  if (either(m, n, [](auto t) { return contains(t, "600x900") && contains(t, "library"); })) return 115;
  return 0;
}

int hero_score(std::string_view m, std::string_view n) {
  if (either(m, n, [](auto t) { return contains(t, "library_hero"); })) return 100;
  if (either(m, n, [](auto t) { return contains(t, "header") && !contains(t, "logo"); })) return 75;
  return 0;
}

int icon_score(std::string_view m, std::string_view n) {
  return either(m, n, [](auto t) { return contains(t, "icon") && !contains(t, "header"); }) ? 60 : 0;
}

bool is_generic(std::string_view name) {
  for (const char* part : {"library_600x900", "library_capsule", "library_600", "600x900", "library_hero", "icon"}) {
    if (contains(name, part)) return false;
  }
  return !(contains(name, "header") && !contains(name, "logo"));
}

struct Held {
  std::optional<fs::path> path;
  int score = -1;
  void offer(const fs::path& candidate, int candidate_score) {
    if (!path || candidate_score > score) {
      path = candidate;
      score = candidate_score;
    }
  }
};

struct Walk {
  Held cover;
  Held hero;
  Held icon;
  std::optional<fs::path> generic;
  std::size_t images = 0;
};

void walk(const fs::path& app_folder, const fs::path& folder, int depth, Walk& state) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return;
  for (auto it = listing; it != fs::directory_iterator(); it.increment(error)) {
    if (error || state.images > kArtImagesPerApp) return;
    const auto& path = it->path();
    std::error_code kind_error;
    const bool link = it->is_symlink(kind_error);
    if (!link && it->is_directory(kind_error)) {
      if (depth < kArtDepthLimit) walk(app_folder, path, depth + 1, state);
      continue;
    }
    if (!names_regular_file(path)) continue;
    const auto name = to_lower_full(to_utf8_lossy(path.filename().native()));
    if (!is_image_name(name)) continue;
    if (++state.images > kArtImagesPerApp) return;
    auto relative = path.lexically_relative(app_folder).native();
    const auto match = relative.empty() ? name : to_lower_full(to_utf8_lossy(relative)) + "/" + name;
    const int cover = cover_score(match, name);
    if (cover > 0 && (!state.cover.path || cover > state.cover.score)) state.cover.offer(path, cover);
    state.hero.offer(path, hero_score(match, name));
    state.icon.offer(path, icon_score(match, name));
    if (cover == 0 && is_generic(name) && !state.generic) state.generic = path;
  }
}

std::optional<fs::path> first_file(const fs::path& folder, std::initializer_list<std::string> names) {
  for (const auto& name : names) {
    if (names_regular_file(folder / name)) return folder / name;
  }
  return std::nullopt;
}

}  // namespace

int steam_art_score(const fs::path& path) {
  const auto text = to_lower_full(to_utf8_lossy(path.native()));
  if (contains(text, "library_600x900")) return 140;
  if (contains(text, "library_capsule")) return 135;
  if (contains(text, "library_600") || contains(text, "600x900")) return 130;
  if (contains(text, "library_hero")) return 95;
  if (contains(text, "header") && !contains(text, "logo")) return 75;
  return is_image_name(text) ? 10 : 0;
}

SteamGameArt read_steam_game_assets(std::span<const fs::path> folders, std::uint32_t app_id) {
  const auto id = std::to_string(app_id);
  Held hero;
  Held icon;
  for (const auto& folder : folders) {
    std::optional<fs::path> walk_cover;
    const auto app_folder = folder / id;
    if (names_directory(app_folder)) {
      Walk state;
      walk(app_folder, app_folder, 1, state);
      walk_cover = state.cover.path ? state.cover.path : state.generic;
      if (state.hero.path && hero.score < state.hero.score) hero = state.hero;
      if (state.icon.path && icon.score < state.icon.score) icon = state.icon;
    }
    const auto group_c = first_file(folder, {id + "_library_hero.jpg", id + "_library_hero.webp", id + "_header.jpg"});
    auto cover = first_file(folder, {id + "_library_600x900.jpg", id + "_library_600x900.webp",
                                     id + "_library_600x900.png"});
    if (!cover) cover = first_file(folder, {id + "_library_capsule.jpg", id + "_library_capsule.webp",
                                            id + "_library_capsule.png"});
    if (!cover) cover = walk_cover;
    if (!cover) cover = group_c;
    if (group_c && hero.score < 80) hero = Held{group_c, 80};
    if (auto flat_icon = first_file(folder, {id + "_icon.jpg", id + "_icon.png"})) icon = Held{flat_icon, 60};
    if (cover) return {cover, hero.path, icon.path};
  }
  return {std::nullopt, hero.path, icon.path};
}

std::optional<fs::path> match_appinfo_assets(std::span<const fs::path> folders, std::uint32_t app_id,
                                             std::span<const std::string> asset_names) {
  const auto id = std::to_string(app_id);
  Held best;
  for (const auto& raw : asset_names) {
    const auto name = trim_unicode_space(raw);
    if (name.empty()) continue;
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
      auto end = name.find_first_of("/\\", start);
      if (end == std::string_view::npos) end = name.size();
      auto segment = name.substr(start, end - start);
      if (!segment.empty() && segment != "." && segment != "..") segments.push_back(segment);
      start = end + 1;
    }
    if (segments.empty()) continue;
    for (const auto& folder : folders) {
      fs::path in_app = folder / id;
      fs::path direct = folder;
      for (auto segment : segments) {
        in_app /= fs::path(std::string(segment));
        direct /= fs::path(std::string(segment));
      }
      for (const auto& candidate : {in_app, direct}) {
        if (names_regular_file(candidate)) {
          const int score = steam_art_score(candidate);
          if (!best.path || score > best.score) best = Held{candidate, score};
        }
      }
    }
  }
  return best.path;
}

}  // namespace quorex::steam
