#include "services/preferences/config_writer.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "services/preferences/config_value_readers.h"

namespace quorex::preferences {

namespace {

TomlNode scalar(TomlKind kind) {
  TomlNode node;
  node.kind = kind;
  return node;
}

TomlNode text_node(std::string text) {
  TomlNode node = scalar(TomlKind::String);
  node.text = std::move(text);
  return node;
}

TomlNode integer_node(std::int64_t value) {
  TomlNode node = scalar(TomlKind::Integer);
  node.integer = value;
  return node;
}

TomlNode float_node(double value) {
  TomlNode node = scalar(TomlKind::Float);
  node.number = value;
  return node;
}

TomlNode bool_node(bool value) {
  TomlNode node = scalar(TomlKind::Boolean);
  node.boolean = value;
  return node;
}

TomlNode text_list(const std::vector<std::string>& items) {
  TomlNode node = scalar(TomlKind::Array);
  for (const auto& item : items) node.elements.push_back(text_node(item));
  return node;
}

class Table {
 public:
  Table& value(std::string key, TomlNode node) {
    patch_.entries.push_back({std::move(key), false, std::move(node), {}});
    return *this;
  }
  Table& table(std::string key, TomlPatch table) {
    patch_.entries.push_back({std::move(key), true, {}, std::move(table)});
    return *this;
  }
  Table& entry(TomlPatchEntry entry) {
    patch_.entries.push_back(std::move(entry));
    return *this;
  }
  Table& absent(std::string key) {
    patch_.absent.push_back(std::move(key));
    return *this;
  }
  TomlPatch take(bool exact = false) {
    patch_.exact = exact;
    return std::move(patch_);
  }

 private:
  TomlPatch patch_;
};

TomlPatch text_map(const std::map<std::string, std::string>& map) {
  Table t;
  for (const auto& [key, value] : map) t.value(key, text_node(value));
  return t.take(true);
}

// The form in which a read date-time travels, back to a date-time when its text is one.
std::optional<TomlNode> datetime_marker(const json::Value& value) {
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  auto found = value.find(std::string(kDatetimeMarker));
  if (found == value.end() || !found->is_string()) return std::nullopt;
  auto parsed = parse_toml("v = " + found->get<std::string>() + "\n");
  if (!parsed || parsed->entries.size() != 1 || parsed->entries[0].value.kind != TomlKind::Datetime) return std::nullopt;
  return parsed->entries[0].value;
}

Result<TomlNode> json_inline(const json::Value& value) {
  if (auto datetime = datetime_marker(value)) return *datetime;
  switch (value.type()) {
    case json::Value::value_t::string: return text_node(value.get<std::string>());
    case json::Value::value_t::boolean: return bool_node(value.get<bool>());
    case json::Value::value_t::number_integer: return integer_node(value.get<std::int64_t>());
    case json::Value::value_t::number_unsigned: {
      auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(fmt::format("integer `{}` is out of range for a TOML integer", n));
      }
      return integer_node(static_cast<std::int64_t>(n));
    }
    case json::Value::value_t::number_float: return float_node(value.get<double>());
    case json::Value::value_t::array: {
      TomlNode node = scalar(TomlKind::Array);
      for (const auto& element : value) {
        if (!element.is_null()) node.elements.push_back(QX_TRY(json_inline(element)));
      }
      return node;
    }
    case json::Value::value_t::object: {
      TomlNode node = scalar(TomlKind::InlineTable);
      for (const auto& [key, member] : value.items()) {
        if (!member.is_null()) node.entries.push_back({key, {}, QX_TRY(json_inline(member))});
      }
      return node;
    }
    default: return fail("a null cannot be stored in TOML");
  }
}

// An object outside an array becomes a table that mirrors it.
Result<TomlPatchEntry> json_entry(const std::string& key, const json::Value& value) {
  if (!value.is_object() || datetime_marker(value)) return TomlPatchEntry{key, false, QX_TRY(json_inline(value)), {}};
  Table t;
  for (const auto& [member_key, member] : value.items()) {
    if (!member.is_null()) t.entry(QX_TRY(json_entry(member_key, member)));
  }
  return TomlPatchEntry{key, true, {}, std::move(t).take(true)};
}

Result<TomlPatch> explorer_patch(const ExplorerConfig& e) {
  Table t;
  t.value("view_mode", text_node(std::string(name_of(e.view_mode))))
      .value("sort_mode", text_node(e.sort_mode))
      .value("sort_order", text_node(std::string(name_of(e.sort_order))))
      .value("show_hidden_files", bool_node(e.show_hidden_files))
      .value("show_parent_dir", bool_node(e.show_parent_dir))
      .value("show_file_extensions", bool_node(e.show_file_extensions))
      .value("folders_first", bool_node(e.folders_first))
      .value("new_tab_behavior", text_node(std::string(name_of(e.new_tab_behavior))))
      .value("default_new_tab_dir", text_node(e.default_new_tab_dir))
      .value("hidden_file_globs", text_list(e.hidden_file_globs))
      .value("default_view_item_size", integer_node(e.default_view_item_size));
  TomlNode criteria = scalar(TomlKind::Array);
  for (const auto& c : e.default_sort_criteria) {
    TomlNode item = scalar(TomlKind::InlineTable);
    item.entries.push_back({"property", {}, text_node(c.property)});
    item.entries.push_back({"order", {}, text_node(std::string(name_of(c.order)))});
    criteria.elements.push_back(std::move(item));
  }
  t.value("default_sort_criteria", std::move(criteria));
  if (e.default_filter_group) {
    t.entry(QX_TRY(json_entry("default_filter_group", *e.default_filter_group)));
  } else {
    t.absent("default_filter_group");
  }
  if (e.default_group_by) {
    t.value("default_group_by", text_node(*e.default_group_by));
  } else {
    t.absent("default_group_by");
  }
  t.value("default_filter_scope", text_node(e.default_filter_scope)).value("default_show_files", bool_node(e.default_show_files));
  return t.take();
}

}  // namespace

json::Value without_nulls(const json::Value& value) {
  if (value.is_object()) {
    json::Value out = json::Value::object();
    for (const auto& [key, member] : value.items()) {
      if (!member.is_null()) out[key] = without_nulls(member);
    }
    return out;
  }
  if (value.is_array()) {
    json::Value out = json::Value::array();
    for (const auto& element : value) {
      if (!element.is_null()) out.push_back(without_nulls(element));
    }
    return out;
  }
  return value;
}

Result<TomlPatch> app_config_patch(const AppConfig& c) {
  Table root;
  root.value("schema_version", integer_node(c.schema_version));
  const auto& a = c.appearance;
  root.table("appearance", Table()
                               .value("color_scheme", text_node(std::string(name_of(a.color_scheme))))
                               .value("light_theme", text_node(a.light_theme))
                               .value("dark_theme", text_node(a.dark_theme))
                               .value("ui_zoom", float_node(a.ui_zoom))
                               .value("window_transparency", bool_node(a.window_transparency))
                               .take());
  const auto& l = c.layout;
  root.table("layout", Table()
                           .value("file_list_width", integer_node(l.file_list_width))
                           .value("preview_pane_width", integer_node(l.preview_pane_width))
                           .value("navigator_collapsed", bool_node(l.navigator_collapsed))
                           .value("preview_collapsed", bool_node(l.preview_collapsed))
                           .take());
  root.table("explorer", QX_TRY(explorer_patch(c.explorer)));
  root.table("thumbnails", Table()
                               .value("enabled", bool_node(c.thumbnails.enabled))
                               .value("size", integer_node(c.thumbnails.size))
                               .value("quality", integer_node(c.thumbnails.quality))
                               .take());
  root.table("media", Table()
                          .value("video_autoplay", bool_node(c.media.video_autoplay))
                          .value("video_loop", bool_node(c.media.video_loop))
                          .take());
  root.table("terminal", Table().value("font_family", text_node(c.terminal.font_family)).take());
  root.table("privacy",
             Table().value("show_full_disk_access_reminder", bool_node(c.privacy.show_full_disk_access_reminder)).take());
  root.table("plugins",
             Table().value("community_plugins_safe_mode", bool_node(c.plugins.community_plugins_safe_mode)).take());
  Table updates;
  if (c.updates.last_dismissed_release_notes_version) {
    updates.value("last_dismissed_release_notes_version", text_node(*c.updates.last_dismissed_release_notes_version));
  } else {
    updates.absent("last_dismissed_release_notes_version");
  }
  root.table("updates", updates.take());
  root.table("editor", Table().value("spellcheck", bool_node(c.editor.spellcheck)).take());
  root.table("metadata", Table().table("display_as_defaults", text_map(c.metadata.display_as_defaults)).take());
  root.table("double_click_overrides", text_map(c.double_click_overrides));
  // A record without a path bar leaves the file's one alone; the interface never clears it.
  if (c.pathbar) root.entry(QX_TRY(json_entry("pathbar", *c.pathbar)));
  return root.take();
}

}  // namespace quorex::preferences
