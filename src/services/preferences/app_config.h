#pragma once

// The preferences record of config.toml, its defaults and its JSON form on the command
// channel (snake_case keys, every key written, absent optional values as null).

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quorex::preferences {

inline constexpr std::uint32_t kConfigSchemaVersion = 4;

enum class ColorScheme { system, light, dark };
enum class ExplorerViewMode { details, thumbnails, masonry, column, tree, boards };
enum class SortOrder { asc, desc };
enum class NewTabBehavior { duplicate, default_dir };

struct AppearanceConfig {
  ColorScheme color_scheme = ColorScheme::system;
  std::string light_theme = "qrx.default-light";
  std::string dark_theme = "qrx.default-dark";
  double ui_zoom = 1.0;
  bool window_transparency = false;
};

AppearanceConfig default_appearance_config();

struct LayoutConfig {
  std::uint32_t file_list_width = 360;
  std::uint32_t preview_pane_width = 360;
  bool navigator_collapsed = false;
  bool preview_collapsed = false;
};

struct ExplorerDefaultSortCriterion {
  std::string property;
  SortOrder order = SortOrder::asc;
};

std::string default_explorer_sort_mode();
std::string default_explorer_filter_scope();
std::vector<std::string> default_hidden_file_globs();

struct ExplorerConfig {
  ExplorerViewMode view_mode = ExplorerViewMode::details;
  std::string sort_mode = default_explorer_sort_mode();
  SortOrder sort_order = SortOrder::asc;
  bool show_hidden_files = false;
  bool show_parent_dir = false;
  bool show_file_extensions = true;
  bool folders_first = true;
  NewTabBehavior new_tab_behavior = NewTabBehavior::default_dir;
  std::string default_new_tab_dir;
  std::vector<std::string> hidden_file_globs = default_hidden_file_globs();
  std::uint32_t default_view_item_size = 256;
  std::vector<ExplorerDefaultSortCriterion> default_sort_criteria;
  std::optional<json::Value> default_filter_group;
  std::optional<std::string> default_group_by;
  std::string default_filter_scope = default_explorer_filter_scope();
  bool default_show_files = true;
};

ExplorerConfig default_explorer_config();

struct ThumbnailsConfig {
  bool enabled = true;
  std::uint32_t size = 256;
  std::uint8_t quality = 80;
};

struct MediaConfig {
  bool video_autoplay = true;
  bool video_loop = true;
};

struct TerminalConfig {
  std::string font_family = R"(Menlo, Monaco, "Courier New", monospace)";
};

struct PrivacyConfig {
  bool show_full_disk_access_reminder = true;
};

struct PluginsConfig {
  bool community_plugins_safe_mode = true;
};

struct UpdatesConfig {
  std::optional<std::string> last_dismissed_release_notes_version;
};

struct EditorConfig {
  bool spellcheck = false;
};

struct MetadataConfig {
  std::map<std::string, std::string> display_as_defaults;
};

struct AppConfig {
  std::uint32_t schema_version = kConfigSchemaVersion;
  AppearanceConfig appearance = default_appearance_config();
  LayoutConfig layout;
  ExplorerConfig explorer = default_explorer_config();
  ThumbnailsConfig thumbnails;
  MediaConfig media;
  TerminalConfig terminal;
  PrivacyConfig privacy;
  PluginsConfig plugins;
  UpdatesConfig updates;
  EditorConfig editor;
  MetadataConfig metadata;
  std::map<std::string, std::string> double_click_overrides;
  std::optional<json::Value> pathbar;
};

AppConfig default_app_config();

// Enumeration names in variant order. A view mode is also read from "grid" (thumbnails)
// and from the retired names "gallery" and "calendar" (details); none of these is written.
std::string_view name_of(ColorScheme value);
std::string_view name_of(ExplorerViewMode value);
std::string_view name_of(SortOrder value);
std::string_view name_of(NewTabBehavior value);
Result<ColorScheme, json::ReadError> color_scheme_named(std::string_view name);
Result<ExplorerViewMode, json::ReadError> view_mode_named(std::string_view name);
Result<SortOrder, json::ReadError> sort_order_named(std::string_view name);
Result<NewTabBehavior, json::ReadError> new_tab_behavior_named(std::string_view name);

// The JSON form of the whole record, as get_config_cmd answers it.
Result<std::string> encode_app_config_reply(const AppConfig& config);

// Reads an enumeration from a string, or from an object whose one key is the name and
// whose value is null.
template <class E, auto Named>
struct EnumJson {
  template <class S>
  Result<E, json::ReadError> read(S source) const {
    return source.enumeration([](std::string_view name) { return Named(name); });
  }
  Status write(json::Writer& w, E value) const {
    w.string(name_of(value));
    return {};
  }
};

template <std::same_as<ColorScheme> T>
auto json_description(json::Tag<T>) {
  return EnumJson<T, color_scheme_named>{};
}
template <std::same_as<ExplorerViewMode> T>
auto json_description(json::Tag<T>) {
  return EnumJson<T, view_mode_named>{};
}
template <std::same_as<SortOrder> T>
auto json_description(json::Tag<T>) {
  return EnumJson<T, sort_order_named>{};
}
template <std::same_as<NewTabBehavior> T>
auto json_description(json::Tag<T>) {
  return EnumJson<T, new_tab_behavior_named>{};
}

// `ui_zoom` as it arrives: the reply writes a zoom that is not finite as null, so null
// reads as the default zoom instead of refusing every later save.
struct AppearanceWire {
  ColorScheme color_scheme = ColorScheme::system;
  std::string light_theme;
  std::string dark_theme;
  std::optional<double> ui_zoom;
  bool window_transparency = false;
};

template <std::same_as<AppearanceWire> T>
auto json_description(json::Tag<T>) {
  const AppearanceConfig d = default_appearance_config();
  return json::record<T>("AppearanceConfig", json::defaulted("color_scheme", &T::color_scheme, d.color_scheme),
                         json::defaulted("light_theme", &T::light_theme, d.light_theme),
                         json::defaulted("dark_theme", &T::dark_theme, d.dark_theme),
                         json::optional_defaulted("ui_zoom", &T::ui_zoom),
                         json::defaulted("window_transparency", &T::window_transparency, d.window_transparency));
}

struct AppearanceJson {
  template <class S>
  Result<AppearanceConfig, json::ReadError> read(S source) const {
    auto wire = QX_TRY(json::description_of<AppearanceWire>().read(source));
    return AppearanceConfig{wire.color_scheme, std::move(wire.light_theme), std::move(wire.dark_theme),
                            wire.ui_zoom.value_or(default_appearance_config().ui_zoom), wire.window_transparency};
  }
  Status write(json::Writer& w, const AppearanceConfig& v) const {
    w.begin_object();
    QX_TRY_VOID(json::write_field(w, "color_scheme", v.color_scheme));
    QX_TRY_VOID(json::write_field(w, "light_theme", v.light_theme));
    QX_TRY_VOID(json::write_field(w, "dark_theme", v.dark_theme));
    QX_TRY_VOID(json::write_field(w, "ui_zoom", v.ui_zoom));
    QX_TRY_VOID(json::write_field(w, "window_transparency", v.window_transparency));
    w.end_object();
    return {};
  }
};

template <std::same_as<AppearanceConfig> T>
auto json_description(json::Tag<T>) {
  return AppearanceJson{};
}

template <std::same_as<LayoutConfig> T>
auto json_description(json::Tag<T>) {
  const T d;
  return json::record<T>("LayoutConfig", json::defaulted("file_list_width", &T::file_list_width, d.file_list_width),
                         json::defaulted("preview_pane_width", &T::preview_pane_width, d.preview_pane_width),
                         json::defaulted("navigator_collapsed", &T::navigator_collapsed, d.navigator_collapsed),
                         json::defaulted("preview_collapsed", &T::preview_collapsed, d.preview_collapsed));
}

template <std::same_as<ExplorerDefaultSortCriterion> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ExplorerDefaultSortCriterion", json::required("property", &T::property),
                         json::defaulted("order", &T::order, SortOrder::asc));
}

template <std::same_as<ExplorerConfig> T>
auto json_description(json::Tag<T>) {
  using E = T;
  const E d = default_explorer_config();
  return json::record<E>(
      "ExplorerConfig", json::defaulted("view_mode", &E::view_mode, d.view_mode),
      json::defaulted("sort_mode", &E::sort_mode, d.sort_mode),
      json::defaulted("sort_order", &E::sort_order, d.sort_order),
      json::defaulted("show_hidden_files", &E::show_hidden_files, d.show_hidden_files),
      json::defaulted("show_parent_dir", &E::show_parent_dir, d.show_parent_dir),
      json::defaulted("show_file_extensions", &E::show_file_extensions, d.show_file_extensions),
      json::defaulted("folders_first", &E::folders_first, d.folders_first),
      json::defaulted("new_tab_behavior", &E::new_tab_behavior, d.new_tab_behavior),
      json::defaulted("default_new_tab_dir", &E::default_new_tab_dir, d.default_new_tab_dir),
      json::defaulted("hidden_file_globs", &E::hidden_file_globs, d.hidden_file_globs),
      json::defaulted("default_view_item_size", &E::default_view_item_size, d.default_view_item_size),
      json::defaulted("default_sort_criteria", &E::default_sort_criteria, d.default_sort_criteria),
      json::optional_defaulted("default_filter_group", &E::default_filter_group),
      json::optional_defaulted("default_group_by", &E::default_group_by),
      json::defaulted("default_filter_scope", &E::default_filter_scope, d.default_filter_scope),
      json::defaulted("default_show_files", &E::default_show_files, d.default_show_files));
}

template <std::same_as<ThumbnailsConfig> T>
auto json_description(json::Tag<T>) {
  const T d;
  return json::record<T>("ThumbnailsConfig", json::defaulted("enabled", &T::enabled, d.enabled),
                         json::defaulted("size", &T::size, d.size), json::defaulted("quality", &T::quality, d.quality));
}

template <std::same_as<MediaConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("MediaConfig", json::defaulted("video_autoplay", &T::video_autoplay, true),
                         json::defaulted("video_loop", &T::video_loop, true));
}

template <std::same_as<TerminalConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("TerminalConfig", json::defaulted("font_family", &T::font_family, T{}.font_family));
}

template <std::same_as<PrivacyConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PrivacyConfig",
                         json::defaulted("show_full_disk_access_reminder", &T::show_full_disk_access_reminder, true));
}

template <std::same_as<PluginsConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PluginsConfig",
                         json::defaulted("community_plugins_safe_mode", &T::community_plugins_safe_mode, true));
}

template <std::same_as<UpdatesConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("UpdatesConfig", json::optional_defaulted("last_dismissed_release_notes_version",
                                                                   &T::last_dismissed_release_notes_version));
}

template <std::same_as<EditorConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("EditorConfig", json::defaulted("spellcheck", &T::spellcheck, false));
}

template <std::same_as<MetadataConfig> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("MetadataConfig", json::defaulted("display_as_defaults", &T::display_as_defaults));
}

template <std::same_as<AppConfig> T>
auto json_description(json::Tag<T>) {
  using A = T;
  const A d;
  return json::record<A>("AppConfig", json::defaulted("schema_version", &A::schema_version, d.schema_version),
                         json::defaulted("appearance", &A::appearance, d.appearance),
                         json::defaulted("layout", &A::layout, d.layout),
                         json::defaulted("explorer", &A::explorer, d.explorer),
                         json::defaulted("thumbnails", &A::thumbnails, d.thumbnails),
                         json::defaulted("media", &A::media, d.media),
                         json::defaulted("terminal", &A::terminal, d.terminal),
                         json::defaulted("privacy", &A::privacy, d.privacy),
                         json::defaulted("plugins", &A::plugins, d.plugins),
                         json::defaulted("updates", &A::updates, d.updates),
                         json::defaulted("editor", &A::editor, d.editor),
                         json::defaulted("metadata", &A::metadata, d.metadata),
                         json::defaulted("double_click_overrides", &A::double_click_overrides),
                         json::optional_defaulted("pathbar", &A::pathbar));
}

}  // namespace quorex::preferences
