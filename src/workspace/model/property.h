#pragma once

// The property records of the workspace data model: definitions, configurations, options and
// their colours, number affixes, relation targets and one member's value of one property.
// Readers come from the descriptions below; writers are `write_json`, one routine for the
// compact text, the measuring count and the value tree.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formula/definition.h"
#include "formula/evaluation_result.h"
#include "json/json.h"
#include "json/reader_once.h"
#include "workspace/model/property_type.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

enum class RelationDirection { OneWay, TwoWay };

// The theme's nine named colours, resolved by the interface against its current theme.
enum class OptionThemeColor { Red, Orange, Yellow, Green, Cyan, Blue, Purple, Pink, Gray };

namespace option_color {
struct Theme {
  OptionThemeColor token = OptionThemeColor::Gray;
  friend bool operator==(const Theme&, const Theme&) = default;
};
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
}  // namespace option_color

struct OptionColor : std::variant<option_color::Theme, option_color::Rgb> {
  using Base = std::variant<option_color::Theme, option_color::Rgb>;
  using Base::Base;
  OptionColor() = default;
  OptionColor(Base base) : Base(std::move(base)) {}
  const Base& base() const { return *this; }
};

struct PropertyOption {
  std::string id;
  std::string value;  // the label
  std::optional<OptionColor> color;
  std::optional<std::string> icon;
  std::int32_t sortOrder = 0;
  friend bool operator==(const PropertyOption&, const PropertyOption&) = default;
};

struct CustomNumberAffix {
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
  std::string prefixSpacing;  // the interface writes "attached" or "spaced"
  std::string suffixSpacing;
  friend bool operator==(const CustomNumberAffix&, const CustomNumberAffix&) = default;
};

struct PropertyConfig {
  std::vector<PropertyOption> options;
  std::optional<std::string> targetCollection;
  std::optional<std::string> targetWorkspaceId;
  std::optional<RelationDirection> relationDirection;
  std::optional<std::string> relationPairId;
  std::optional<std::string> relationCounterpartPropertyId;
  std::optional<std::string> relationCounterpartWorkspaceId;
  std::optional<std::string> rollupRelationPropertyId;
  std::optional<std::string> rollupSourcePropertyId;
  std::optional<std::string> rollupCalculation;
  std::optional<std::string> rollupOutputType;
  std::optional<formula::FormulaDefinition> formula;
  std::optional<std::string> displayAs;
  std::optional<CustomNumberAffix> customNumberAffix;
  friend bool operator==(const PropertyConfig&, const PropertyConfig&) = default;
};

// True when some field other than `options` has a value.
bool has_settings_besides_options(const PropertyConfig& config);

struct PropertyDef {
  std::string id;  // a UUID, or "tags", "rating", "calendar" for the built-in global properties
  std::string name;
  std::string displayName;
  PropertyType type = PropertyType::Text;
  std::optional<PropertyConfig> config;
  std::optional<std::string> icon;
  std::int32_t sortOrder = 0;
  friend bool operator==(const PropertyDef&, const PropertyDef&) = default;
};

struct RelationTarget {
  std::string workspacePath;  // also read as `collectionPath`
  std::optional<std::string> targetWorkspaceId;
  std::string fileId;
  std::string filePath;
  std::string filename;
  std::optional<bool> isDir;
  friend bool operator==(const RelationTarget&, const RelationTarget&) = default;
};

struct PropertyValue {
  std::optional<std::string> valueText;
  std::optional<double> valueNumber;
  std::optional<std::int64_t> valueDate;
  std::optional<std::int64_t> valueDateEnd;
  std::optional<bool> valueDateIncludeTime;
  std::optional<bool> valueBoolean;
  std::vector<std::string> selectedOptions;
  std::vector<RelationTarget> relations;
  bool rollupUnavailable = false;
  bool rollupPending = false;
  std::vector<std::string> rollupValues;
  std::vector<PropertyOption> rollupOptions;
  std::optional<formula::FormulaEvaluationResult> formulaResult;
  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// True when no field is set.
bool is_empty(const PropertyValue& value);

// Writers: keys in declaration order; absent optionals, empty lists and false rollup flags
// left out; an object with nothing to write is "{}".
template <class W>
void write_json(W& w, PropertyType type);
template <class W>
void write_json(W& w, RelationDirection direction);
template <class W>
void write_json(W& w, OptionThemeColor token);
// "kind" first, then "token", or "r", "g", "b".
template <class W>
void write_json(W& w, const OptionColor& color);
template <class W>
void write_json(W& w, const PropertyOption& option);
template <class W>
void write_json(W& w, const CustomNumberAffix& affix);
template <class W>
void write_json(W& w, const PropertyConfig& config);
template <class W>
void write_json(W& w, const PropertyDef& def);
template <class W>
void write_json(W& w, const RelationTarget& target);
// `valueNumber` not finite is written as null.
template <class W>
void write_json(W& w, const PropertyValue& value);
// The same with `relations`, each a target as write_json wrote it, in place of the value's own.
void write_json(json::Writer& w, const PropertyValue& value, std::span<const std::string_view> relations);

template <std::same_as<RelationDirection> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::names<D>({{D::OneWay, "one-way"}, {D::TwoWay, "two-way"}});
}

// The token is read from the members a tagged colour set aside, where the one-key object
// form also takes an empty object for its unit value ({"cyan": {}}).
Result<OptionThemeColor, json::ReadError> read_option_theme_color(const json::Value& value);
// The nine names matched exactly, or the unknown-variant message listing them.
Result<OptionThemeColor, json::ReadError> option_theme_color_from_name(std::string_view name);

namespace option_color {
template <std::same_as<Theme> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Theme", json::required("token", &T::token));
}
template <std::same_as<Rgb> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Rgb", json::required("r", &T::r), json::required("g", &T::g), json::required("b", &T::b));
}
}  // namespace option_color

template <std::same_as<OptionColor> T>
auto json_description(json::Tag<T>) {
  return json::tagged<typename T::Base>("OptionColor", "kind", {"theme", "rgb"});
}

template <std::same_as<PropertyOption> T>
auto json_description(json::Tag<T>) {
  using O = T;
  return json::record<O>("PropertyOption", json::required("id", &O::id), json::required("value", &O::value),
                         json::optional("color", &O::color), json::optional("icon", &O::icon),
                         json::required("sortOrder", &O::sortOrder));
}

template <std::same_as<CustomNumberAffix> T>
auto json_description(json::Tag<T>) {
  using A = T;
  return json::record<A>("CustomNumberAffix", json::optional("prefix", &A::prefix),
                         json::optional("suffix", &A::suffix), json::required("prefixSpacing", &A::prefixSpacing),
                         json::required("suffixSpacing", &A::suffixSpacing));
}

template <std::same_as<PropertyConfig> T>
auto json_description(json::Tag<T>) {
  using C = T;
  return json::record<C>(
      "PropertyConfig", json::defaulted("options", &C::options),
      json::optional("targetCollection", &C::targetCollection),
      json::optional("targetWorkspaceId", &C::targetWorkspaceId),
      json::optional("relationDirection", &C::relationDirection),
      json::optional("relationPairId", &C::relationPairId),
      json::optional("relationCounterpartPropertyId", &C::relationCounterpartPropertyId),
      json::optional("relationCounterpartWorkspaceId", &C::relationCounterpartWorkspaceId),
      json::optional("rollupRelationPropertyId", &C::rollupRelationPropertyId),
      json::optional("rollupSourcePropertyId", &C::rollupSourcePropertyId),
      json::optional("rollupCalculation", &C::rollupCalculation),
      json::optional("rollupOutputType", &C::rollupOutputType), json::optional("formula", &C::formula),
      json::optional("displayAs", &C::displayAs), json::optional("customNumberAffix", &C::customNumberAffix));
}

// `config` and `icon` may be left off the end of the array form, but `sortOrder` follows them.
template <std::same_as<PropertyDef> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::record<D>("PropertyDef", json::required("id", &D::id), json::required("name", &D::name),
                         json::required("displayName", &D::displayName), json::required("type", &D::type),
                         json::optional_defaulted("config", &D::config), json::optional_defaulted("icon", &D::icon),
                         json::required("sortOrder", &D::sortOrder));
}

template <std::same_as<RelationTarget> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("RelationTarget",
                         json::required("workspacePath", &T::workspacePath).also_named("collectionPath"),
                         json::optional_defaulted("targetWorkspaceId", &T::targetWorkspaceId),
                         json::required("fileId", &T::fileId), json::required("filePath", &T::filePath),
                         json::required("filename", &T::filename), json::optional_defaulted("isDir", &T::isDir));
}

template <std::same_as<PropertyValue> T>
auto json_description(json::Tag<T>) {
  using V = T;
  return json::record<V>(
      "PropertyValue", json::optional("valueText", &V::valueText), json::optional("valueNumber", &V::valueNumber),
      json::optional("valueDate", &V::valueDate), json::optional("valueDateEnd", &V::valueDateEnd),
      json::optional("valueDateIncludeTime", &V::valueDateIncludeTime),
      json::optional("valueBoolean", &V::valueBoolean), json::defaulted("selectedOptions", &V::selectedOptions),
      json::defaulted("relations", &V::relations), json::defaulted("rollupUnavailable", &V::rollupUnavailable),
      json::defaulted("rollupPending", &V::rollupPending), json::defaulted("rollupValues", &V::rollupValues),
      json::defaulted("rollupOptions", &V::rollupOptions), json::optional("formulaResult", &V::formulaResult));
}

}  // namespace quorex::workspace

namespace quorex::json {
template <>
struct Reader<workspace::OptionThemeColor> : ReaderBase<workspace::OptionThemeColor> {
  template <class S>
  static Result<workspace::OptionThemeColor, ReadError> read_from(S source) {
    return source.with_value([](const Value& v) { return workspace::read_option_theme_color(v); });
  }
};
}  // namespace quorex::json

QX_WORKSPACE_WRITE(quorex::workspace::RelationDirection)
QX_WORKSPACE_WRITE(quorex::workspace::OptionThemeColor)
QX_WORKSPACE_WRITE(quorex::workspace::OptionColor)
QX_WORKSPACE_WRITE(quorex::workspace::PropertyOption)
QX_WORKSPACE_WRITE(quorex::workspace::CustomNumberAffix)
QX_WORKSPACE_WRITE(quorex::workspace::PropertyConfig)
QX_WORKSPACE_WRITE(quorex::workspace::PropertyDef)
QX_WORKSPACE_WRITE(quorex::workspace::RelationTarget)
QX_WORKSPACE_WRITE(quorex::workspace::PropertyValue)

QX_JSON_READ_ONCE(quorex::workspace::RelationDirection)
QX_JSON_READ_ONCE(quorex::workspace::OptionColor)
QX_JSON_READ_ONCE(quorex::workspace::PropertyOption)
QX_JSON_READ_ONCE(quorex::workspace::CustomNumberAffix)
QX_JSON_READ_ONCE(quorex::workspace::PropertyConfig)
QX_JSON_READ_ONCE(quorex::workspace::PropertyDef)
QX_JSON_READ_ONCE(quorex::workspace::RelationTarget)
QX_JSON_READ_ONCE(quorex::workspace::PropertyValue)
