#include "services/preferences/app_config.h"

#include <array>

namespace quorex::preferences {

std::string default_explorer_sort_mode() { return "name"; }
std::string default_explorer_filter_scope() { return "current"; }
std::vector<std::string> default_hidden_file_globs() { return {".DS_Store"}; }

AppConfig default_app_config() { return AppConfig{}; }
AppearanceConfig default_appearance_config() { return AppearanceConfig{}; }
ExplorerConfig default_explorer_config() { return ExplorerConfig{}; }

namespace {

constexpr std::array<std::string_view, 3> kColorSchemes{"system", "light", "dark"};
constexpr std::array<std::string_view, 6> kViewModes{"details", "thumbnails", "masonry", "column", "tree", "boards"};
// The names an unknown view mode is told about, "grid" among them.
constexpr std::array<std::string_view, 7> kViewModeNamesRead{"details", "grid",  "thumbnails", "masonry",
                                                             "column",  "tree", "boards"};
constexpr std::array<std::string_view, 2> kSortOrders{"asc", "desc"};
constexpr std::array<std::string_view, 2> kNewTabBehaviors{"duplicate", "default"};

template <class E, std::size_t N>
Result<E, json::ReadError> pick(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return fail(json::unknown_variant(name, names));
}

}  // namespace

std::string_view name_of(ColorScheme value) { return kColorSchemes[static_cast<std::size_t>(value)]; }
std::string_view name_of(ExplorerViewMode value) { return kViewModes[static_cast<std::size_t>(value)]; }
std::string_view name_of(SortOrder value) { return kSortOrders[static_cast<std::size_t>(value)]; }
std::string_view name_of(NewTabBehavior value) { return kNewTabBehaviors[static_cast<std::size_t>(value)]; }

Result<ColorScheme, json::ReadError> color_scheme_named(std::string_view name) {
  return pick<ColorScheme>(name, kColorSchemes);
}

Result<ExplorerViewMode, json::ReadError> view_mode_named(std::string_view name) {
  if (name == "grid") return ExplorerViewMode::thumbnails;
  // The settings window offers these; no explorer view shows them, so a folder opens in
  // the default view rather than the whole record being refused on every save.
  if (name == "gallery" || name == "calendar") return ExplorerViewMode::details;
  for (std::size_t i = 0; i < kViewModes.size(); ++i) {
    if (kViewModes[i] == name) return static_cast<ExplorerViewMode>(i);
  }
  return fail(json::unknown_variant(name, kViewModeNamesRead));
}

Result<SortOrder, json::ReadError> sort_order_named(std::string_view name) { return pick<SortOrder>(name, kSortOrders); }

Result<NewTabBehavior, json::ReadError> new_tab_behavior_named(std::string_view name) {
  return pick<NewTabBehavior>(name, kNewTabBehaviors);
}

Result<std::string> encode_app_config_reply(const AppConfig& config) { return json::to_json(config); }

}  // namespace quorex::preferences
