#include "services/preferences/config_value_readers.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "services/preferences/toml_text.h"

namespace quorex::preferences {

namespace {

tl::unexpected<ConfigReadError> invalid_type(const TomlNode& value, std::string_view expected) {
  return refuse(fmt::format("invalid type: {}, expected {}", describe_found(value), expected), value.span);
}

template <class T>
ConfigResult<T> read_unsigned(const TomlNode& value, std::string_view expected) {
  if (value.kind != TomlKind::Integer) return invalid_type(value, expected);
  if (value.integer < 0 || static_cast<std::uint64_t>(value.integer) > std::numeric_limits<T>::max()) {
    return refuse(fmt::format("invalid value: integer `{}`, expected {}", value.integer, expected), value.span);
  }
  return static_cast<T>(value.integer);
}

template <class E>
using Named = Result<E, json::ReadError> (*)(std::string_view);

// The variant that a table of one entry names; its value must be empty.
template <class E>
ConfigResult<E> read_enum_table_form(const TomlNode& table, Named<E> named) {
  if (table.entries.empty()) return refuse("wanted exactly 1 element, found 0 elements", table.span);
  if (table.entries.size() > 1) return refuse("wanted exactly 1 element, more than 1 element", table.span);
  const auto& entry = table.entries.front();
  auto variant = named(entry.key);
  if (!variant) return refuse(std::move(variant).error().message, entry.key_span);
  const auto& inner = entry.value;
  switch (inner.kind) {
    case TomlKind::Table:
    case TomlKind::InlineTable:
      if (!inner.entries.empty()) return refuse("expected empty table", inner.span);
      break;
    case TomlKind::Array:
      if (!inner.elements.empty()) return refuse("expected empty table", inner.span);
      break;
    case TomlKind::ArrayOfTables:
      if (!inner.elements.empty()) return refuse("expected empty array", inner.span);
      break;
    default: return refuse(fmt::format("expected table, found {}", kind_name(inner)), inner.span);
  }
  return *variant;
}

template <class E>
ConfigResult<E> read_enum(const TomlNode& value, Named<E> named) {
  switch (value.kind) {
    case TomlKind::String: {
      auto variant = named(value.text);
      if (!variant) return refuse(std::move(variant).error().message, value.span);
      return *variant;
    }
    case TomlKind::InlineTable:
    case TomlKind::Table: return read_enum_table_form(value, named);
    default: return refuse("wanted string or table", value.span);
  }
}

ConfigResult<ExplorerDefaultSortCriterion> read_sort_criterion(const TomlNode& value) {
  ExplorerDefaultSortCriterion out;
  if (value.kind == TomlKind::Datetime) return refuse("missing field `property`", value.span);
  if (value.is_table()) {
    bool has_property = false, has_order = false;
    for (const auto& entry : value.entries) {
      bool property = entry.key == "property";
      if (!property && entry.key != "order") continue;
      bool& seen = property ? has_property : has_order;
      if (seen) return refuse(fmt::format("duplicate field `{}`", entry.key), entry.key_span);
      seen = true;
      if (property) {
        auto text = read_text_value(entry.value);
        if (!text) return tl::unexpected(std::move(text.error().passing(entry.key, entry.value.span)));
        out.property = std::move(*text);
      } else {
        auto order = read_sort_order(entry.value);
        if (!order) return tl::unexpected(std::move(order.error().passing(entry.key, entry.value.span)));
        out.order = *order;
      }
    }
    if (!has_property) return refuse("missing field `property`", value.span);
    return out;
  }
  if (value.is_array()) {
    if (value.elements.empty()) {
      return refuse("invalid length 0, expected struct ExplorerDefaultSortCriterion with 2 elements", value.span);
    }
    out.property = QX_TRY(read_text_value(value.elements[0]));
    if (value.elements.size() > 1) out.order = QX_TRY(read_sort_order(value.elements[1]));
    return out;
  }
  return invalid_type(value, "struct ExplorerDefaultSortCriterion");
}

}  // namespace

ConfigResult<bool> read_bool_value(const TomlNode& value) {
  if (value.kind != TomlKind::Boolean) return invalid_type(value, "a boolean");
  return value.boolean;
}

ConfigResult<std::uint8_t> read_u8_value(const TomlNode& value) { return read_unsigned<std::uint8_t>(value, "u8"); }

ConfigResult<std::uint32_t> read_u32_value(const TomlNode& value) { return read_unsigned<std::uint32_t>(value, "u32"); }

ConfigResult<double> read_f64_value(const TomlNode& value) {
  if (value.kind == TomlKind::Float) return value.number;
  if (value.kind == TomlKind::Integer) return static_cast<double>(value.integer);
  return invalid_type(value, "f64");
}

ConfigResult<std::string> read_text_value(const TomlNode& value) {
  if (value.kind != TomlKind::String) return invalid_type(value, "a string");
  return value.text;
}

ConfigResult<std::vector<std::string>> read_text_list_value(const TomlNode& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> out;
  for (const auto& element : value.elements) out.push_back(QX_TRY(read_text_value(element)));
  return out;
}

ConfigResult<std::vector<ExplorerDefaultSortCriterion>> read_sort_criteria(const TomlNode& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<ExplorerDefaultSortCriterion> out;
  for (const auto& element : value.elements) out.push_back(QX_TRY(read_sort_criterion(element)));
  return out;
}

ConfigResult<std::map<std::string, std::string>> read_text_map_value(const TomlNode& value) {
  if (value.kind == TomlKind::Datetime) return std::map<std::string, std::string>{{std::string(kDatetimeMarker), value.text}};
  if (!value.is_table()) return invalid_type(value, "a map");
  std::map<std::string, std::string> out;
  for (const auto& entry : value.entries) {
    auto text = read_text_value(entry.value);
    if (!text) return tl::unexpected(std::move(text.error().passing(entry.key, entry.value.span)));
    out.insert_or_assign(entry.key, std::move(*text));
  }
  return out;
}

json::Value read_json_value(const TomlNode& value) {
  switch (value.kind) {
    case TomlKind::String: return value.text;
    case TomlKind::Integer: return value.integer;
    case TomlKind::Float: return std::isfinite(value.number) ? json::Value(value.number) : json::Value(nullptr);
    case TomlKind::Boolean: return value.boolean;
    case TomlKind::Datetime: return json::Value::object({{std::string(kDatetimeMarker), value.text}});
    case TomlKind::Array:
    case TomlKind::ArrayOfTables: {
      json::Value out = json::Value::array();
      for (const auto& element : value.elements) out.push_back(read_json_value(element));
      return out;
    }
    case TomlKind::InlineTable:
    case TomlKind::Table: {
      json::Value out = json::Value::object();
      for (const auto& entry : value.entries) out[entry.key] = read_json_value(entry.value);
      return out;
    }
  }
  return nullptr;
}

ConfigResult<ExplorerViewMode> read_view_mode(const TomlNode& value) { return read_enum(value, &view_mode_named); }
ConfigResult<ColorScheme> read_color_scheme(const TomlNode& value) { return read_enum(value, &color_scheme_named); }
ConfigResult<SortOrder> read_sort_order(const TomlNode& value) { return read_enum(value, &sort_order_named); }
ConfigResult<NewTabBehavior> read_new_tab_behavior(const TomlNode& value) {
  return read_enum(value, &new_tab_behavior_named);
}

}  // namespace quorex::preferences
