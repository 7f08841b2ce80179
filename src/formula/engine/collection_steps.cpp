/*
 * Stateless passes over property definitions, formula configurations, relation and rollup values
 * and filter trees, each building a new collection. The dependency and cycle passes look ids up in
 * an index that holds pointers into the property vector. That vector must therefore stay alive and
 * unmodified for as long as the index is used.
 */
#include "formula/engine/collection_steps.h"

#include <algorithm>

namespace quorex::formula {

using workspace::PropertyType;

PropertyDefIndex index_property_defs_by_id(const std::vector<workspace::PropertyDef>& properties) {
  PropertyDefIndex index;
  // emplace does not overwrite, so of several properties with one id the earliest stays.
  for (const auto& p : properties) index.emplace(p.id, &p);
  return index;
}

std::vector<std::string> collect_formula_dependency_edges(const std::vector<std::string>& dependencies,
                                                          const PropertyDefIndex& index) {
  std::vector<std::string> out;
  for (const auto& dep : dependencies) {
    auto it = index.find(dep);
    // Ids the index does not know are dropped silently, like those of other property types.
    if (it != index.end() && it->second->type == PropertyType::Formula) out.push_back(dep);
  }
  return out;
}

std::vector<std::string_view> collect_cycle_display_names(const std::vector<std::string>& cycle,
                                                          const PropertyDefIndex& index) {
  std::vector<std::string_view> out;
  for (const auto& id : cycle) {
    auto it = index.find(id);
    // The views borrow from the property or from `cycle`, so both must outlive the result.
    out.push_back(it != index.end() ? std::string_view(it->second->displayName) : std::string_view(id));
  }
  return out;
}

std::vector<std::string> collect_ready_retype_formulas(const std::set<std::string>& pending,
                                                       const std::vector<workspace::PropertyDef>& properties) {
  std::vector<std::string> out;
  for (const auto& id : pending) {
    auto it = std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p.id == id; });
    // An id without a property or a formula is skipped, not reported as ready.
    if (it == properties.end() || !it->config || !it->config->formula) continue;
    const auto& deps = it->config->formula->dependencies;
    // With a and b pending, where a reads b and b reads c, only b is ready. A formula that reads
    // itself, or pending formulas that read each other in a circle, are not returned, so the
    // result can be empty while ids are still pending.
    if (std::none_of(deps.begin(), deps.end(), [&](const auto& d) { return pending.contains(d); })) out.push_back(id);
  }
  return out;
}

std::vector<std::string> collect_absent_config_ids(const FormulaConfigMap& source, const FormulaConfigMap& reference) {
  std::vector<std::string> out;
  // Compares keys only: an id present in both maps is left out even if its configurations differ.
  // The result follows the map's key order.
  for (const auto& [id, config] : source) {
    if (!reference.contains(id)) out.push_back(id);
  }
  return out;
}

std::vector<FormulaValue> relation_targets_to_text_values(const std::vector<workspace::RelationTarget>& relations) {
  std::vector<FormulaValue> out;
  out.reserve(relations.size());
  for (const auto& target : relations) out.push_back(FormulaValue{value::Text{target.filename, {}}});
  return out;
}

std::vector<FormulaValue> rollup_values_to_text_values(const std::vector<std::string>& values) {
  std::vector<FormulaValue> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(FormulaValue{value::Text{v, {}}});
  return out;
}

namespace {

bool covered(const workspace::search_filter::FilterNode& node) {
  namespace sf = workspace::search_filter;
  if (const auto* condition = std::get_if<sf::Condition>(&node)) {
    // Matched exactly, case included. Only the property decides; the condition's operator and
    // value play no part.
    static constexpr std::string_view fields[] = {"name", "type", "size", "created", "modified", "extension"};
    return std::find(std::begin(fields), std::end(fields), condition->property) != std::end(fields);
  }
  const auto& group = std::get<sf::Group>(node);
  // An empty group is covered whatever its logic; without this line any_of would answer false for
  // it.
  if (group.children.empty()) return true;
  if (group.logic == sf::FilterLogic::And) return std::all_of(group.children.begin(), group.children.end(), covered);
  return std::any_of(group.children.begin(), group.children.end(), covered);
}

}  // namespace

// Result i belongs to node i, so callers can pair the two by position.
std::vector<bool> collect_file_field_coverage(const std::vector<workspace::search_filter::FilterNode>& nodes) {
  std::vector<bool> out;
  out.reserve(nodes.size());
  for (const auto& node : nodes) out.push_back(covered(node));
  return out;
}

}  // namespace quorex::formula
