/*
 * Writes the property records as JSON, reads theme colour tokens, and answers two questions about
 * which fields are set. Larger records call the write_json overloads of the records inside them: a
 * definition writes its config, which writes its options, which write their colours. Optional
 * members are tested for presence, not for value, so false, zero and empty text still reach the
 * output once set. One name table serves both reading and writing of theme colours, and one
 * routine writes property values for both forms of relations.
 */
#include "workspace/model/property.h"

#include <array>

namespace quorex::workspace {

namespace {

// The position in this table is the enumerator's number, cast in both directions, so the order
// must match OptionThemeColor. "yellow" is at index 2 and so is OptionThemeColor::Yellow; a colour
// inserted in only one of the two lists would shift all that follow it.
constexpr std::array<std::string_view, 9> kThemeColorNames = {"red",  "orange", "yellow", "green", "cyan",
                                                              "blue", "purple", "pink",   "gray"};

}  // namespace

// Tests presence, so a displayAs holding an empty string counts as a setting. The fields are
// listed by hand: a new one in PropertyConfig has to be added here too.
bool has_settings_besides_options(const PropertyConfig& c) {
  return c.targetCollection || c.targetWorkspaceId || c.relationDirection || c.relationPairId ||
         c.relationCounterpartPropertyId || c.relationCounterpartWorkspaceId || c.rollupRelationPropertyId ||
         c.rollupSourcePropertyId || c.rollupCalculation || c.rollupOutputType || c.formula || c.displayAs ||
         c.customNumberAffix;
}

// Compares with a default value through the defaulted operator==, so new fields are covered
// without a change here. A valueText that is present but empty makes the value not empty.
bool is_empty(const PropertyValue& v) { return v == PropertyValue{}; }

Result<OptionThemeColor, json::ReadError> option_theme_color_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kThemeColorNames.size(); ++i) {
    if (kThemeColorNames[i] == name) return static_cast<OptionThemeColor>(i);
  }
  return fail(json::unknown_variant(name, kThemeColorNames));
}

Result<OptionThemeColor, json::ReadError> read_option_theme_color(const json::Value& v) {
  // The plain form, such as "cyan". The rest of the function handles the one-key object form.
  if (v.is_string()) return option_theme_color_from_name(v.get_ref<const std::string&>());
  if (!v.is_object()) return fail(json::invalid_type(json::describe_found(v), "string or map"));
  // Must come before begin() is used, because an empty object has no first member to look at. {}
  // and objects with two or more keys all stop here.
  if (v.size() != 1) return fail(json::invalid_value("map", "map with a single key"));
  // The name is resolved before its unit value is checked, so {"teal": 5} reports the unknown
  // name, not the wrong value.
  auto token = QX_TRY(option_theme_color_from_name(v.begin().key()));
  const json::Value& unit = v.begin().value();
  // {"cyan": null} and {"cyan": {}} both give Cyan, while {"cyan": []} and {"cyan": 1} are
  // refused.
  if (!unit.is_null() && !(unit.is_object() && unit.empty())) {
    return fail(json::invalid_type(json::describe_found(unit), "unit"));
  }
  return token;
}

template <class W>
void write_json(W& w, PropertyType type) {
  w.string(property_type_name(type));
}

template <class W>
void write_json(W& w, RelationDirection direction) {
  w.string(direction == RelationDirection::OneWay ? "one-way" : "two-way");
}

template <class W>
void write_json(W& w, OptionThemeColor token) {
  w.string(kThemeColorNames[static_cast<std::size_t>(token)]);
}

template <class W>
void write_json(W& w, const OptionColor& color) {
  w.begin_object();
  if (const auto* theme = std::get_if<option_color::Theme>(&color)) {
    writing::text(w, "kind", "theme");
    w.key("token");
    write_json(w, theme->token);
  } else {
    // Not Theme means Rgb while the variant has two alternatives; with a third, this std::get
    // would throw for it.
    const auto& rgb = std::get<option_color::Rgb>(color);
    writing::text(w, "kind", "rgb");
    w.key("r");
    w.integer(rgb.r);
    w.key("g");
    w.integer(rgb.g);
    w.key("b");
    w.integer(rgb.b);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const PropertyOption& option) {
  w.begin_object();
  writing::text(w, "id", option.id);
  writing::text(w, "value", option.value);
  if (option.color) {
    w.key("color");
    write_json(w, *option.color);
  }
  writing::optional_text(w, "icon", option.icon);
  w.key("sortOrder");
  w.integer(option.sortOrder);
  w.end_object();
}

template <class W>
void write_json(W& w, const CustomNumberAffix& affix) {
  w.begin_object();
  writing::optional_text(w, "prefix", affix.prefix);
  writing::optional_text(w, "suffix", affix.suffix);
  writing::text(w, "prefixSpacing", affix.prefixSpacing);
  writing::text(w, "suffixSpacing", affix.suffixSpacing);
  w.end_object();
}

template <class W>
void write_json(W& w, const PropertyConfig& c) {
  w.begin_object();
  // The reader defaults a missing "options" to an empty list, so leaving the key out loses
  // nothing.
  if (!c.options.empty()) {
    w.key("options");
    writing::list(w, c.options);
  }
  writing::optional_text(w, "targetCollection", c.targetCollection);
  writing::optional_text(w, "targetWorkspaceId", c.targetWorkspaceId);
  if (c.relationDirection) {
    w.key("relationDirection");
    write_json(w, *c.relationDirection);
  }
  writing::optional_text(w, "relationPairId", c.relationPairId);
  writing::optional_text(w, "relationCounterpartPropertyId", c.relationCounterpartPropertyId);
  writing::optional_text(w, "relationCounterpartWorkspaceId", c.relationCounterpartWorkspaceId);
  writing::optional_text(w, "rollupRelationPropertyId", c.rollupRelationPropertyId);
  writing::optional_text(w, "rollupSourcePropertyId", c.rollupSourcePropertyId);
  writing::optional_text(w, "rollupCalculation", c.rollupCalculation);
  writing::optional_text(w, "rollupOutputType", c.rollupOutputType);
  if (c.formula) {
    w.key("formula");
    write_json(w, *c.formula);
  }
  writing::optional_text(w, "displayAs", c.displayAs);
  if (c.customNumberAffix) {
    w.key("customNumberAffix");
    write_json(w, *c.customNumberAffix);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const PropertyDef& def) {
  w.begin_object();
  writing::text(w, "id", def.id);
  writing::text(w, "name", def.name);
  writing::text(w, "displayName", def.displayName);
  w.key("type");
  write_json(w, def.type);
  // A config that is present but has nothing set is written as "config":{}, which keeps it
  // distinct from no config.
  if (def.config) {
    w.key("config");
    write_json(w, *def.config);
  }
  writing::optional_text(w, "icon", def.icon);
  w.key("sortOrder");
  w.integer(def.sortOrder);
  w.end_object();
}

template <class W>
void write_json(W& w, const RelationTarget& t) {
  w.begin_object();
  writing::text(w, "workspacePath", t.workspacePath);
  writing::optional_text(w, "targetWorkspaceId", t.targetWorkspaceId);
  writing::text(w, "fileId", t.fileId);
  writing::text(w, "filePath", t.filePath);
  writing::text(w, "filename", t.filename);
  // Tests whether the flag is known, not what it says: a stored false is written as "isDir":false.
  if (t.isDir) {
    w.key("isDir");
    w.boolean(*t.isDir);
  }
  w.end_object();
}

template <class W, class Relations>
void write_value(W& w, const PropertyValue& v, bool has_relations, const Relations& write_relations) {
  w.begin_object();
  writing::optional_text(w, "valueText", v.valueText);
  if (v.valueNumber) {
    w.key("valueNumber");
    w.number(*v.valueNumber);
  }
  if (v.valueDate) {
    w.key("valueDate");
    w.integer(*v.valueDate);
  }
  if (v.valueDateEnd) {
    w.key("valueDateEnd");
    w.integer(*v.valueDateEnd);
  }
  if (v.valueDateIncludeTime) {
    w.key("valueDateIncludeTime");
    w.boolean(*v.valueDateIncludeTime);
  }
  if (v.valueBoolean) {
    w.key("valueBoolean");
    w.boolean(*v.valueBoolean);
  }
  if (!v.selectedOptions.empty()) {
    w.key("selectedOptions");
    writing::texts(w, v.selectedOptions);
  }
  if (has_relations) {
    w.key("relations");
    write_relations();
  }
  // Unlike the optional booleans above, the two rollup flags are plain bools. False is the
  // reader's default and is left out, so the only value ever written is true.
  if (v.rollupUnavailable) {
    w.key("rollupUnavailable");
    w.boolean(true);
  }
  if (v.rollupPending) {
    w.key("rollupPending");
    w.boolean(true);
  }
  if (!v.rollupValues.empty()) {
    w.key("rollupValues");
    writing::texts(w, v.rollupValues);
  }
  if (!v.rollupOptions.empty()) {
    w.key("rollupOptions");
    writing::list(w, v.rollupOptions);
  }
  if (v.formulaResult) {
    w.key("formulaResult");
    formula::write_json(w, *v.formulaResult);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const PropertyValue& v) {
  write_value(w, v, !v.relations.empty(), [&] { writing::list(w, v.relations); });
}

// The span replaces v.relations entirely: a value with three relations and an empty span gets no
// "relations" key. Each element must already be complete JSON text, as it goes to the writer as
// finished output and not as a string to quote.
void write_json(json::Writer& w, const PropertyValue& v, std::span<const std::string_view> relations) {
  write_value(w, v, !relations.empty(), [&] {
    w.begin_array();
    for (std::string_view target : relations) w.written(target);
    w.end_array();
  });
}

// Each argument is spelled as the parameter type of its write_json template: enums by value,
// records by const reference. The overload taking a span is an ordinary function and needs no
// entry.
QX_WORKSPACE_WRITERS(PropertyType)
QX_WORKSPACE_WRITERS(RelationDirection)
QX_WORKSPACE_WRITERS(OptionThemeColor)
QX_WORKSPACE_WRITERS(const OptionColor&)
QX_WORKSPACE_WRITERS(const PropertyOption&)
QX_WORKSPACE_WRITERS(const CustomNumberAffix&)
QX_WORKSPACE_WRITERS(const PropertyConfig&)
QX_WORKSPACE_WRITERS(const PropertyDef&)
QX_WORKSPACE_WRITERS(const RelationTarget&)
QX_WORKSPACE_WRITERS(const PropertyValue&)

}  // namespace quorex::workspace
