#include "services/preferences/config_reader.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "services/preferences/config_value_readers.h"
#include "services/preferences/toml_text.h"

namespace quorex::preferences {

namespace {

template <class R>
struct KeyReader {
  std::string_view key;
  ConfigStatus (*read)(const TomlNode& value, R& into);
};

#define QX_KEY(R, name, reader) \
  KeyReader<R> { #name, +[](const TomlNode& v, R& r) -> ConfigStatus { r.name = QX_TRY(reader(v)); return {}; } }

// A table is read by key, an array by position; a date-time is a map of one key that no
// record names, so it gives the defaults; any other value is refused.
template <class R, std::size_t N>
ConfigResult<R> read_record(const TomlNode& value, std::string_view record, const std::array<KeyReader<R>, N>& keys,
                            R out = R{}, std::size_t (*place_of)(std::string_view) = nullptr) {
  if (value.is_table()) {
    std::array<bool, N> seen{};
    for (const auto& entry : value.entries) {
      std::size_t i = 0;
      if (place_of) {
        i = std::min(place_of(entry.key), N);
      } else {
        while (i < N && keys[i].key != entry.key) ++i;
      }
      if (i == N) continue;
      if (seen[i]) return refuse(fmt::format("duplicate field `{}`", entry.key), entry.key_span);
      seen[i] = true;
      auto read = keys[i].read(entry.value, out);
      if (!read) return tl::unexpected(std::move(read.error().passing(entry.key, entry.value.span)));
    }
    return out;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < N && i < value.elements.size(); ++i) {
      auto read = keys[i].read(value.elements[i], out);
      if (!read) return tl::unexpected(std::move(read.error().at(value.elements[i].span)));
    }
    return out;
  }
  if (value.kind == TomlKind::Datetime) return out;
  return refuse(fmt::format("invalid type: {}, expected struct {}", describe_found(value), record), value.span);
}

ConfigResult<std::optional<json::Value>> read_optional_json(const TomlNode& value) {
  return std::optional<json::Value>(read_json_value(value));
}

ConfigResult<std::optional<std::string>> read_optional_text(const TomlNode& value) {
  return std::optional<std::string>(QX_TRY(read_text_value(value)));
}

ConfigResult<AppearanceConfig> read_appearance_config(const TomlNode& value) {
  using R = AppearanceConfig;
  static const std::array<KeyReader<R>, 5> keys{
      QX_KEY(R, color_scheme, read_color_scheme), QX_KEY(R, light_theme, read_text_value),
      QX_KEY(R, dark_theme, read_text_value), QX_KEY(R, ui_zoom, read_f64_value),
      QX_KEY(R, window_transparency, read_bool_value)};
  return read_record(value, "AppearanceConfig", keys, default_appearance_config());
}

ConfigResult<LayoutConfig> read_layout_config(const TomlNode& value) {
  using R = LayoutConfig;
  static const std::array<KeyReader<R>, 4> keys{
      QX_KEY(R, file_list_width, read_u32_value), QX_KEY(R, preview_pane_width, read_u32_value),
      QX_KEY(R, navigator_collapsed, read_bool_value), QX_KEY(R, preview_collapsed, read_bool_value)};
  return read_record(value, "LayoutConfig", keys);
}

ConfigResult<ExplorerConfig> read_explorer_config(const TomlNode& value) {
  using R = ExplorerConfig;
  static const std::array<KeyReader<R>, 16> keys{
      QX_KEY(R, view_mode, read_view_mode),
      QX_KEY(R, sort_mode, read_text_value),
      QX_KEY(R, sort_order, read_sort_order),
      QX_KEY(R, show_hidden_files, read_bool_value),
      QX_KEY(R, show_parent_dir, read_bool_value),
      QX_KEY(R, show_file_extensions, read_bool_value),
      QX_KEY(R, folders_first, read_bool_value),
      QX_KEY(R, new_tab_behavior, read_new_tab_behavior),
      QX_KEY(R, default_new_tab_dir, read_text_value),
      QX_KEY(R, hidden_file_globs, read_text_list_value),
      QX_KEY(R, default_view_item_size, read_u32_value),
      QX_KEY(R, default_sort_criteria, read_sort_criteria),
      QX_KEY(R, default_filter_group, read_optional_json),
      QX_KEY(R, default_group_by, read_optional_text),
      QX_KEY(R, default_filter_scope, read_text_value),
      QX_KEY(R, default_show_files, read_bool_value)};
  return read_record(value, "ExplorerConfig", keys, default_explorer_config());
}

ConfigResult<ThumbnailsConfig> read_thumbnails_config(const TomlNode& value) {
  using R = ThumbnailsConfig;
  static const std::array<KeyReader<R>, 3> keys{QX_KEY(R, enabled, read_bool_value), QX_KEY(R, size, read_u32_value),
                                                QX_KEY(R, quality, read_u8_value)};
  return read_record(value, "ThumbnailsConfig", keys);
}

ConfigResult<MediaConfig> read_media_config(const TomlNode& value) {
  using R = MediaConfig;
  static const std::array<KeyReader<R>, 2> keys{QX_KEY(R, video_autoplay, read_bool_value),
                                                QX_KEY(R, video_loop, read_bool_value)};
  return read_record(value, "MediaConfig", keys);
}

ConfigResult<TerminalConfig> read_terminal_config(const TomlNode& value) {
  using R = TerminalConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, font_family, read_text_value)};
  return read_record(value, "TerminalConfig", keys);
}

ConfigResult<PrivacyConfig> read_privacy_config(const TomlNode& value) {
  using R = PrivacyConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, show_full_disk_access_reminder, read_bool_value)};
  return read_record(value, "PrivacyConfig", keys);
}

ConfigResult<PluginsConfig> read_plugins_config(const TomlNode& value) {
  using R = PluginsConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, community_plugins_safe_mode, read_bool_value)};
  return read_record(value, "PluginsConfig", keys);
}

ConfigResult<UpdatesConfig> read_updates_config(const TomlNode& value) {
  using R = UpdatesConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, last_dismissed_release_notes_version, read_optional_text)};
  return read_record(value, "UpdatesConfig", keys);
}

ConfigResult<EditorConfig> read_editor_config(const TomlNode& value) {
  using R = EditorConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, spellcheck, read_bool_value)};
  return read_record(value, "EditorConfig", keys);
}

ConfigResult<MetadataConfig> read_metadata_config(const TomlNode& value) {
  using R = MetadataConfig;
  static const std::array<KeyReader<R>, 1> keys{QX_KEY(R, display_as_defaults, read_text_map_value)};
  return read_record(value, "MetadataConfig", keys);
}

const std::array<KeyReader<AppConfig>, 14>& app_config_keys() {
  using R = AppConfig;
  static const std::array<KeyReader<R>, 14> keys{
      QX_KEY(R, schema_version, read_u32_value),   QX_KEY(R, appearance, read_appearance_config),
      QX_KEY(R, layout, read_layout_config),       QX_KEY(R, explorer, read_explorer_config),
      QX_KEY(R, thumbnails, read_thumbnails_config), QX_KEY(R, media, read_media_config),
      QX_KEY(R, terminal, read_terminal_config),   QX_KEY(R, privacy, read_privacy_config),
      QX_KEY(R, plugins, read_plugins_config),     QX_KEY(R, updates, read_updates_config),
      QX_KEY(R, editor, read_editor_config),       QX_KEY(R, metadata, read_metadata_config),
      QX_KEY(R, double_click_overrides, read_text_map_value), QX_KEY(R, pathbar, read_optional_json)};
  return keys;
}

#undef QX_KEY

}  // namespace

std::size_t match_app_config_key(std::string_view key) {
  const auto& keys = app_config_keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].key == key) return i;
  }
  return kUnknownConfigKey;
}

ConfigResult<AppConfig> read_app_config(const TomlNode& root) {
  return read_record(root, "AppConfig", app_config_keys(), default_app_config(), match_app_config_key);
}

}  // namespace quorex::preferences
