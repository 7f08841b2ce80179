/*
 * Decides whether a proposed formula definition may be stored, returning the first failure it
 * meets. Limit checks come first; then one walk of the tree gathers node ids, property references
 * and string sizes in an AstCheckState, and the dependency and layout checks read what that walk
 * collected. Finally the definition is placed in a graph beside the workspace's other formulas,
 * which is searched for cycles and overlong chains. Two separate helpers find the formulas that
 * depend on a property and refuse generic updates of formula properties.
 */
#include "formula/engine/definition_check.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "formula/engine/builtins.h"
#include "formula/engine/collection_steps.h"
#include "formula/json_forms.h"

namespace quorex::formula {

using workspace::PropertyDef;
using workspace::PropertyType;

namespace {

constexpr std::size_t kSourceLimit = 65536;
constexpr std::size_t kDependencyLimit = 256;
constexpr std::size_t kNodeLimit = 2048;
constexpr std::size_t kIdLimit = 256;
constexpr std::size_t kPayloadLimit = 4194304;
constexpr const char* kNewFormulaId = "__new_formula__";

// Totals carried through one walk of the tree, so the node and payload limits hold for the tree as
// a whole and not per branch. property_ids only tells whether an id was seen before;
// first_references keeps the order, which the set would lose.
struct AstCheckState {
  std::uint64_t source_length = 0;
  std::size_t node_count = 0;
  std::uint64_t payload = 0;
  std::set<std::string> node_ids;
  std::set<std::string> property_ids;
  std::vector<std::string> first_references;
};

// Counts UTF-16 code units in UTF-8 text without decoding it: continuation bytes are skipped, and
// a lead byte from 0xF0 up counts 2 because its character needs a surrogate pair. For "a€😀" that
// is 1 + 1 + 2 = 4 units, against 8 bytes.
std::uint64_t utf16_length(std::string_view text) {
  std::uint64_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Tests one string against its own limit, then adds it to the tree's running total. Both limits
// are inclusive, and a refused string leaves the total unchanged.
Status charge_ast_string(AstCheckState& state, std::string_view label, std::size_t length, std::size_t limit) {
  if (length > limit) return fail(fmt::format("Formula AST {} exceeds the {} byte limit", label, limit));
  std::uint64_t sum;
  if (__builtin_add_overflow(state.payload, length, &sum) || sum > kPayloadLimit) {
    return fail(fmt::format("Formula AST string payload exceeds the {} byte limit", kPayloadLimit));
  }
  state.payload = sum;
  return {};
}

// A plain type has depth 1 and each enclosing list adds one, so a list of lists of numbers has
// depth 3.
std::size_t output_type_depth(const FormulaValueType& type) {
  if (const auto* list = std::get_if<value_type::List>(&type)) return 1 + output_type_depth(*list->element);
  return 1;
}

// Walks the tree in pre-order, children from left to right, with the root at depth 1. That order
// is part of the contract, since it decides the order of first_references. The depth and node
// limits are tested before anything else is done with a node, which also bounds the recursion.
Status validate_formula_ast(const FormulaAstNode& node, std::size_t depth, AstCheckState& state) {
  if (depth > kFormulaDepthLimit) return fail(fmt::format("Formula exceeds the {} level depth limit", kFormulaDepthLimit));
  if (++state.node_count > kNodeLimit) return fail(fmt::format("Formula exceeds the {} node limit", kNodeLimit));
  const std::string& id = node.id();
  if (id.empty() || id.size() > kIdLimit) return fail("Formula AST node IDs must be non-empty and bounded");
  std::uint64_t sum;
  if (__builtin_add_overflow(state.payload, id.size(), &sum) || sum > kPayloadLimit) {
    return fail(fmt::format("Formula AST string payload exceeds the {} byte limit", kPayloadLimit));
  }
  state.payload = sum;
  // The graph layout refers to nodes by id, so two nodes sharing an id would make a stored
  // position ambiguous.
  if (!state.node_ids.insert(id).second) return fail("Formula AST node ID is duplicated: " + id);
  const FormulaSourceSpan& span = node.span();
  // Spans are measured in UTF-16 units, not bytes. An empty span passes, and so does an end equal
  // to the source length.
  if (span.start > span.end || span.end > state.source_length) {
    return fail(fmt::format("Formula AST node {} has an invalid source span", id));
  }
  return std::visit(
      [&](const auto& n) -> Status {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Literal>) {
          if (const auto* number = std::get_if<double>(&n.value); number && !std::isfinite(*number)) {
            return fail("Formula numeric literals must be finite");
          }
          if (const auto* text = std::get_if<std::string>(&n.value)) {
            return charge_ast_string(state, "text literal", text->size(), kFormulaTextLimit);
          }
          return {};
        } else if constexpr (std::is_same_v<T, ast::List>) {
          if (n.items.size() > kFormulaListLimit) {
            return fail(fmt::format("Formula list literals exceed the {} item limit", kFormulaListLimit));
          }
          for (const auto& item : n.items) QX_TRY_VOID(validate_formula_ast(item, depth + 1, state));
          return {};
        } else if constexpr (std::is_same_v<T, ast::Property>) {
          if (n.propertyId.empty() || n.propertyId.size() > kIdLimit) {
            return fail("Formula property references require a stable property ID");
          }
          QX_TRY_VOID(charge_ast_string(state, "property ID", n.propertyId.size(), kIdLimit));
          QX_TRY_VOID(charge_ast_string(state, "property name", n.propertyName.size(), kFormulaTextLimit));
          // Only the first sight of an id is recorded: a formula reading b, then a, then b again
          // yields b, a.
          if (state.property_ids.insert(n.propertyId).second) state.first_references.push_back(n.propertyId);
          return {};
        } else if constexpr (std::is_same_v<T, ast::Variable>) {
          return charge_ast_string(state, "variable name", n.name.size(), kIdLimit);
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          return validate_formula_ast(*n.operand, depth + 1, state);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          QX_TRY_VOID(validate_formula_ast(*n.left, depth + 1, state));
          return validate_formula_ast(*n.right, depth + 1, state);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          // Both branches are walked although evaluation takes just one, so properties used in
          // either branch count as dependencies.
          QX_TRY_VOID(validate_formula_ast(*n.condition, depth + 1, state));
          QX_TRY_VOID(validate_formula_ast(*n.whenTrue, depth + 1, state));
          return validate_formula_ast(*n.whenFalse, depth + 1, state);
        } else {
          QX_TRY_VOID(charge_ast_string(state, "function name", n.functionName.size(), kIdLimit));
          // An unknown name is refused before its arguments are walked. The argument count is held
          // only to the general list limit here, not to the function's own arity.
          if (!find_builtin_function(n.functionName)) return fail("Unsupported Formula function: " + n.functionName);
          if (n.arguments.size() > kFormulaListLimit) return fail("Formula call has too many arguments");
          for (const auto& arg : n.arguments) QX_TRY_VOID(validate_formula_ast(arg, depth + 1, state));
          return {};
        }
      },
      node.base());
}

// Depth-first search that returns true once an id turns up again on the current path. finished
// holds ids whose whole reach is known to be free of cycles, so formulas shared by several others
// are explored once. Every id passed in must be a key of graph, because at() throws otherwise.
bool visit_cycle(const std::string& id, const FormulaDependencyGraph& graph, std::set<std::string>& finished,
                 std::set<std::string>& on_path, std::vector<std::string>& path, std::vector<std::string>& cycle) {
  if (finished.contains(id)) return false;
  if (on_path.contains(id)) {
    // The path may lead into the cycle from outside, so that prefix is cut off: with path a, b, c
    // and b met again, the cycle is b, c, b.
    auto start = std::find(path.begin(), path.end(), id);
    cycle.assign(start, path.end());
    cycle.push_back(id);
    return true;
  }
  on_path.insert(id);
  path.push_back(id);
  for (const auto& dep : graph.at(id)) {
    // Dependencies that are not keys of the graph have no edges to follow and are skipped.
    if (graph.contains(dep) && visit_cycle(dep, graph, finished, on_path, path, cycle)) return true;
  }
  // The id leaves the path once its dependencies are done; otherwise a second route to it, as in a
  // diamond, would look like a cycle.
  path.pop_back();
  on_path.erase(id);
  finished.insert(id);
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> find_formula_dependency_cycle(const FormulaDependencyGraph& graph) {
  std::set<std::string> finished;
  // Each formula serves as a starting point, since a cycle need not be reachable from the first
  // one. finished is shared between the starts, while the path begins empty each time.
  for (const auto& [id, deps] : graph) {
    std::set<std::string> on_path;
    std::vector<std::string> path, cycle;
    if (visit_cycle(id, graph, finished, on_path, path, cycle)) return cycle;
  }
  return std::nullopt;
}

Status validate_and_encode_formula_definition(const std::vector<PropertyDef>& properties,
                                              const std::optional<std::string>& property_id, PropertyType type,
                                              const std::optional<FormulaDefinition>& definition) {
  // Other property types pass at once, without a look at the definition.
  if (type != PropertyType::Formula) return {};
  if (!definition) return fail("Formula configuration is required");
  const FormulaDefinition& d = *definition;
  if (d.version != 1) return fail(fmt::format("Unsupported Formula language version {}", d.version));
  if (d.source.size() > kSourceLimit) return fail(fmt::format("Formula source exceeds the {} byte limit", kSourceLimit));
  if (output_type_depth(d.outputType) > kFormulaDepthLimit) {
    return fail(fmt::format("Formula output type exceeds the {} level depth limit", kFormulaDepthLimit));
  }
  if (d.dependencies.size() > kDependencyLimit) {
    return fail(fmt::format("Formula exceeds the {} dependency limit", kDependencyLimit));
  }
  if (d.viewport && (!std::isfinite(d.viewport->x) || !std::isfinite(d.viewport->y) || !std::isfinite(d.viewport->zoom))) {
    return fail("Formula graph viewport must contain finite numbers");
  }
  AstCheckState state;
  state.source_length = utf16_length(d.source);
  QX_TRY_VOID(validate_formula_ast(d.ast, 1, state));
  // The comparison is exact, so a missing, extra, repeated or reordered id is refused. After it,
  // d.dependencies can stand for the tree's references in the graph checks below.
  if (d.dependencies != state.first_references) {
    return fail("Formula dependencies must match AST property references in first-reference order");
  }
  // This needs node_ids filled by the tree walk above. Nodes without a position are accepted; only
  // positions without a node are refused.
  for (const auto& [node_id, position] : d.layout) {
    if (!state.node_ids.contains(node_id)) return fail("Formula graph layout references an unknown AST node");
  }
  for (const auto& [node_id, position] : d.layout) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
      return fail("Formula graph positions must contain finite numbers");
    }
  }
  if (!measure_json(d, kFormulaDefinitionLimit)) {
    return fail(fmt::format("Formula definition exceeds the {} byte payload limit", kFormulaDefinitionLimit));
  }
  PropertyDefIndex index = index_property_defs_by_id(properties);
  for (const auto& dep : d.dependencies) {
    // Tested ahead of the graph so that a direct self-reference gets its own message and not a
    // cycle of one.
    if (property_id && dep == *property_id) return fail("A Formula cannot reference itself");
    if (!index.contains(dep)) return fail("Formula dependency property was not found: " + dep);
  }
  // A definition with no property id takes a placeholder id, which lets it have a node in the
  // graph.
  const std::string edited = property_id.value_or(kNewFormulaId);
  FormulaDependencyGraph graph;
  for (const auto& p : properties) {
    if (p.type != PropertyType::Formula) continue;
    const FormulaDefinition* def = nullptr;
    // The proposed definition stands in for the stored one, so the graph shows the state after
    // saving. If A already reads B and B is now edited to read A, A's stored edge and B's new edge
    // close the cycle.
    if (p.id == edited) {
      def = &d;
    } else if (p.config && p.config->formula) {
      def = &*p.config->formula;
    } else {
      // A different formula without a definition also blocks this one, because its edges cannot be
      // known.
      return fail(fmt::format("Formula {} has no definition", p.displayName));
    }
    graph.insert_or_assign(p.id, collect_formula_dependency_edges(def->dependencies, index));
  }
  // A formula not created yet has no entry in properties for the loop to find, so its node is
  // added here.
  if (!property_id) graph.insert_or_assign(kNewFormulaId, collect_formula_dependency_edges(d.dependencies, index));
  // Cycles are ruled out first, so the chain check runs only on a graph without any.
  if (auto cycle = find_formula_dependency_cycle(graph)) {
    return fail(fmt::format("Formula dependency cycle: {}", fmt::join(collect_cycle_display_names(*cycle, index), " \u2192 ")));
  }
  if (auto chain = check_formula_dependency_chains(graph)) return fail(*chain);
  return {};
}

// Repeats passes over the properties until one adds nothing. A non-formula property_id still seeds
// the search, but only formulas enter the result. With C reading B, B reading A, and the order C,
// B, A, asking for A gives B, A in the first pass and C in the second, so the property asked for
// need not come first.
std::vector<std::string> collect_formula_dependents(const std::vector<PropertyDef>& properties,
                                                    const std::string& property_id) {
  std::vector<std::string> result;
  std::set<std::string> members{property_id};
  std::set<std::string> in_result;
  bool added = true;
  while (added) {
    added = false;
    for (const auto& p : properties) {
      // Skipping formulas already taken keeps the result free of repeats and lets the loop end, as
      // each further pass needs a new id.
      if (p.type != PropertyType::Formula || in_result.contains(p.id)) continue;
      bool take = p.id == property_id;
      if (!take && p.config && p.config->formula) {
        for (const auto& dep : p.config->formula->dependencies) {
          if (members.contains(dep)) {
            take = true;
            break;
          }
        }
      }
      if (!take) continue;
      result.push_back(p.id);
      in_result.insert(p.id);
      members.insert(p.id);
      added = true;
    }
  }
  return result;
}

// The first property with the id decides the answer.
Status check_generic_property_update(const std::vector<PropertyDef>& properties, const std::string& property_id) {
  for (const auto& p : properties) {
    if (p.id != property_id) continue;
    if (p.type == PropertyType::Formula) return fail("Formula configuration updates must use update_formula_property_cmd");
    return {};
  }
  return fail("Property not found: " + property_id);
}

}  // namespace quorex::formula
