/*
 * Checks that an edit to one formula arrives with exactly the configurations that the edit makes
 * necessary. validate_formula_update_closure applies the edit to a private copy of the properties,
 * infers the types of the dependent formulas in rounds, writing changed types back so that later
 * inferences see them, and compares its own result with what was submitted.
 * formula_closure_unchanged tells whether the stored formulas already mean the same as a closure,
 * and check_new_formula_config applies the definition and type checks to a property that has no id
 * yet. The caller's property list is not modified.
 */
#include "formula/engine/update_closure.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "formula/engine/definition_check.h"
#include "formula/engine/type_inference.h"

namespace quorex::formula {

using workspace::PropertyConfig;
using workspace::PropertyDef;
using workspace::PropertyType;

namespace {

// Points into the list and is null when the id is absent; adding or removing elements would
// invalidate it.
PropertyDef* find_property(std::vector<PropertyDef>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == id; });
  return it == list.end() ? nullptr : &*it;
}

const PropertyDef* find_property(const std::vector<PropertyDef>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == id; });
  return it == list.end() ? nullptr : &*it;
}

std::string stale_output_type(const FormulaValueType& declared, const FormulaValueType& inferred) {
  return fmt::format("Formula output type is stale or invalid: declared {}, inferred {}", formula_type_name(declared),
                     formula_type_name(inferred));
}

// Takes a copy so it can sort, which gives the same message whatever order the ids were collected
// in.
std::string joined_or_none(std::vector<std::string> ids) {
  if (ids.empty()) return "none";
  std::sort(ids.begin(), ids.end());
  return fmt::format("{}", fmt::join(ids, ", "));
}

// Trees equal in kind and content; ids, spans and stored property names ignored.
bool same_semantic_tree(const FormulaAstNode& a, const FormulaAstNode& b) {
  // Also guarantees that the std::get below finds the same alternative in b and cannot throw.
  if (a.index() != b.index()) return false;
  auto same_all = [](const std::vector<FormulaAstNode>& x, const std::vector<FormulaAstNode>& y) {
    if (x.size() != y.size()) return false;
    // Position matters: a + b and b + a count as different trees, as do calls with swapped
    // arguments.
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!same_semantic_tree(x[i], y[i])) return false;
    }
    return true;
  };
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, ast::Literal>) {
          return x.value == y.value;
        } else if constexpr (std::is_same_v<T, ast::List>) {
          return same_all(x.items, y.items);
        } else if constexpr (std::is_same_v<T, ast::Property>) {
          // Compares the id alone, so renaming a referenced property does not make the trees
          // differ.
          return x.propertyId == y.propertyId;
        } else if constexpr (std::is_same_v<T, ast::Variable>) {
          return x.name == y.name;
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          return x.op == y.op && same_semantic_tree(*x.operand, *y.operand);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          return x.op == y.op && same_semantic_tree(*x.left, *y.left) && same_semantic_tree(*x.right, *y.right);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          return same_semantic_tree(*x.condition, *y.condition) && same_semantic_tree(*x.whenTrue, *y.whenTrue) &&
                 same_semantic_tree(*x.whenFalse, *y.whenFalse);
        } else {
          return x.functionName == y.functionName && same_all(x.arguments, y.arguments);
        }
      },
      a.base());
}

}  // namespace

// Deep equality in which an integer and a float differ, so 1 is not 1.0, but signed or unsigned
// storage of the same integer does not matter.
bool json_values_equal(const json::Value& a, const json::Value& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float()) {
      return a.is_number_float() && b.is_number_float() && a.get<double>() == b.get<double>();
    }
    bool a_negative = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
    bool b_negative = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
    // Signs are compared before any cast to unsigned; otherwise -1 would turn into
    // 18446744073709551615 and equal that large value. After this, two negatives compare as signed
    // and the rest as unsigned.
    if (a_negative != b_negative) return false;
    if (a_negative) return a.get<std::int64_t>() == b.get<std::int64_t>();
    return a.get<std::uint64_t>() == b.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!json_values_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    // With equal sizes, finding every key of a in b proves that the key sets match, so one
    // direction is enough. Member order plays no part.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !json_values_equal(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

// On success returns the map computed here, holding the edited formula and each dependent whose
// output type changed. The submitted map must have the same ids and equal contents, or the whole
// update is refused.
Result<FormulaConfigMap> validate_formula_update_closure(const std::vector<PropertyDef>& properties,
                                                         const std::string& edited_id,
                                                         const FormulaConfigMap& submitted) {
  auto edited_entry = submitted.find(edited_id);
  if (edited_entry == submitted.end()) return fail("Formula update is missing the edited property configuration");
  std::vector<PropertyDef> working = properties;
  PropertyDef* edited = find_property(working, edited_id);
  if (!edited) return fail("Formula property was not found: " + edited_id);
  if (edited->type != PropertyType::Formula) return fail("Property is not a Formula: " + edited_id);
  const PropertyConfig& config = edited_entry->second;
  if (!config.formula) return fail("Formula configuration is required");
  // Must precede the checks below, because both read the edited formula's configuration through
  // working.
  edited->config = config;
  QX_TRY_VOID(validate_and_encode_formula_definition(working, edited_id, PropertyType::Formula, config.formula));
  FormulaValueType inferred = QX_TRY(infer_formula_output_type(config.formula->ast, working));
  // A wrong declared type on the edited formula is an error, whereas dependents get their type
  // recomputed below.
  if (!(inferred == config.formula->outputType)) return fail(stale_output_type(config.formula->outputType, inferred));

  FormulaConfigMap expected;
  expected.emplace(edited_id, config);
  std::set<std::string> remaining;
  for (const auto& id : collect_formula_dependents(working, edited_id)) {
    // The edited formula is already in expected with its type confirmed, so it is kept out of the
    // retyping rounds.
    if (id != edited_id) remaining.insert(id);
  }
  while (!remaining.empty()) {
    std::vector<std::string> ready = collect_ready_retype_formulas(remaining, working);
    // Formulas left over with none ready are reported as a cycle, which also keeps the loop from
    // repeating without progress.
    if (ready.empty()) return fail("The dependent Formula graph contains a cycle and cannot be retyped");
    for (const auto& id : ready) {
      PropertyDef* dependent = find_property(working, id);
      if (!dependent) return fail("Formula property was not found: " + id);
      if (!dependent->config || !dependent->config->formula) {
        return fail(fmt::format("Formula {} has no definition", dependent->displayName));
      }
      // The result is examined by hand so that the message can name the dependent formula that the
      // edit would break.
      auto type = infer_formula_output_type(dependent->config->formula->ast, working);
      if (!type) {
        return fail(fmt::format("Dependent Formula \u201c{}\u201d would become invalid: {}", dependent->displayName,
                                type.error()));
      }
      // Only a changed type puts a dependent into the closure. If A goes from number to text, A +
      // 1 goes from number to text and is added, while empty(A) stays boolean and is left out;
      // submitting it anyway counts as unexpected.
      if (!(*type == dependent->config->formula->outputType)) {
        PropertyConfig retyped = *dependent->config;
        retyped.formula->outputType = *type;
        // Stored in working at once, since inference reads a referenced formula's declared type
        // and later dependents need the new one.
        dependent->config = retyped;
        expected.insert_or_assign(id, std::move(retyped));
      }
      remaining.erase(id);
    }
  }
  // Runs after the rounds so that each definition is checked against the final types of the
  // others.
  for (const auto& [id, entry] : expected) {
    QX_TRY_VOID(validate_and_encode_formula_definition(working, id, PropertyType::Formula, entry.formula));
  }
  std::vector<std::string> missing = collect_absent_config_ids(expected, submitted);
  std::vector<std::string> unexpected = collect_absent_config_ids(submitted, expected);
  // Requires the same ids on both sides, which is also what lets the at() lookup below succeed.
  if (!missing.empty() || !unexpected.empty()) {
    return fail(fmt::format("Formula update closure is stale or invalid (missing: {}; unexpected: {})",
                            joined_or_none(missing), joined_or_none(unexpected)));
  }
  for (const auto& [id, entry] : expected) {
    // Compares the complete configurations in their JSON form, so a difference outside the formula
    // is refused too.
    json::Value want = workspace::to_json_value(entry);
    json::Value got = workspace::to_json_value(submitted.at(id));
    if (!json_values_equal(want, got)) return fail("Formula update closure is stale or invalid for property: " + id);
  }
  return expected;
}

// Compares only the formula part of each configuration. A property that is gone, or a side without
// a formula, counts as changed, and an empty closure counts as unchanged.
bool formula_closure_unchanged(const std::vector<PropertyDef>& properties, const FormulaConfigMap& closure) {
  for (const auto& [id, config] : closure) {
    const PropertyDef* stored = find_property(properties, id);
    if (!stored || !config.formula || !stored->config || !stored->config->formula) return false;
    const FormulaDefinition& a = *config.formula;
    const FormulaDefinition& b = *stored->config->formula;
    if (a.version != b.version || !same_semantic_tree(a.ast, b.ast) || !(a.outputType == b.outputType) ||
        a.dependencies != b.dependencies) {
      return false;
    }
  }
  return true;
}

Status check_new_formula_config(const std::vector<PropertyDef>& properties, PropertyType type,
                                const std::optional<PropertyConfig>& config) {
  std::optional<FormulaDefinition> definition;
  if (config) definition = config->formula;
  // Runs for every property type, before the early return, so a definition given to a property
  // that is not a formula still reaches the validator. The id is nullopt because the property does
  // not have one yet.
  QX_TRY_VOID(validate_and_encode_formula_definition(properties, std::nullopt, type, definition));
  if (type != PropertyType::Formula) return {};
  if (!definition) return fail("Formula configuration is required");
  FormulaValueType inferred = QX_TRY(infer_formula_output_type(definition->ast, properties));
  if (!(inferred == definition->outputType)) return fail(stale_output_type(definition->outputType, inferred));
  return {};
}

}  // namespace quorex::formula
