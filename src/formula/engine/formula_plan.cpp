/*
 * Flattens a formula's tree into an array of nodes linked by index, then evaluates that array once
 * per member. The constructor runs `add` over the tree, which folds constant subtrees and picks a
 * kind for the rest; `run` and `value_of` later walk the result. Evaluation leaves the plan
 * unchanged: steps, charges and the pattern cache live in the caller's context. What the plan does
 * not cover, or a folded value that would cross a limit, goes back to `evaluate_formula_node` at
 * the node's own depth.
 */
#include "formula/engine/formula_plan.h"

#include <algorithm>

namespace quorex::formula {

namespace {

// Used for a missing input: `value_of` returns a pointer, so the empty value needs storage that
// outlives the call.
const FormulaValue kEmpty;

// Calls whose outcome or charge depends on more than their arguments: the clock, and the
// patterns, charged only on an evaluation's first use of each.
bool reads_state(std::string_view name) {
  // Folding `test` would put the pattern's first-use charge into the node's bytes, and each later
  // evaluation would pay it again even with the pattern already cached.
  return name == "now" || name == "today" || name == "test" || name == "match" || name == "replace" ||
         name == "replaceAll";
}

// A subtree whose value and charges are the same for every member: no property, variable,
// clock or pattern.
bool is_constant(const FormulaAstNode& node) {
  return std::visit(
      [](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Literal>) {
          return true;
        } else if constexpr (std::is_same_v<T, ast::List>) {
          return std::all_of(n.items.begin(), n.items.end(), is_constant);
        } else if constexpr (std::is_same_v<T, ast::Property> || std::is_same_v<T, ast::Variable>) {
          return false;
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          return is_constant(*n.operand);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          return is_constant(*n.left) && is_constant(*n.right);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          return is_constant(*n.condition) && is_constant(*n.whenTrue) && is_constant(*n.whenFalse);
        } else {
          if (reads_state(n.functionName)) return false;
          return std::all_of(n.arguments.begin(), n.arguments.end(), is_constant);
        }
      },
      node.base());
}

bool is_lazy_form(std::string_view name) {
  // The `call` branch of `run` computes all arguments before the function starts, which does not
  // suit these forms. They stay whole trees unless the entire call is constant, since `add` tries
  // the fold first.
  return name == "let" || name == "lets" || name == "map" || name == "filter" || name == "find" ||
         name == "findIndex" || name == "some" || name == "every";
}

}  // namespace

FormulaPlan::FormulaPlan(const FormulaAstNode& root, const FormulaMemberValues& layout, std::int64_t now,
                         const date::time_zone* zone)
    : now_(now), zone_(zone) {
  add(root, 1, layout);
}

// Computes the constant subtree of `node` once, as a member's evaluation would; false when that
// fails, so every member fails the same way through the tree.
bool FormulaPlan::fold(Node& node) const {
  // The member values are empty because a constant subtree reads none, and the budget is fresh so
  // that `budget.used` ends as this subtree's charge alone.
  const FormulaMemberValues none;
  FormulaConstructionBudget budget;
  FormulaEvaluationContext context(none, budget, now_, zone_);
  auto value = evaluate_formula_node(context, *node.ast, node.depth);
  if (!value) return false;
  // The node is written only after success; on failure `add` goes on to plan it as an ordinary
  // node, whose operands may still fold by themselves.
  node.kind = Kind::constant;
  node.value = std::move(*value);
  node.steps = context.steps;
  node.bytes = budget.used;
  return true;
}

std::uint32_t FormulaPlan::add(const FormulaAstNode& ast, std::size_t depth, const FormulaMemberValues& layout) {
  // The index is fixed before any child is added, so a parent precedes its operands and the root
  // is node 0, where `evaluate` starts.
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  Node node;
  node.ast = &ast;
  node.depth = depth;
  // Past the depth limit the tree gives the error.
  if (depth > kFormulaDepthLimit || (is_constant(ast) && fold(node))) {
    nodes_.push_back(std::move(node));
    return at;
  }
  std::vector<const FormulaAstNode*> operands;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Property>) {
          node.kind = Kind::property;
          node.property = &n.propertyId;
          auto found = layout.find(n.propertyId);
          // An id the layout lacks gets a place one past its end; `input_of` then finds that place
          // out of range or holding another id, and searches by id.
          node.place = found != layout.end() ? static_cast<std::size_t>(found - layout.begin()) : layout.size();
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          node.kind = Kind::unary;
          node.unary = n.op;
          operands = {&*n.operand};
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          node.kind = Kind::binary;
          node.binary = n.op;
          operands = {&*n.left, &*n.right};
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          node.kind = Kind::conditional;
          operands = {&*n.condition, &*n.whenTrue, &*n.whenFalse};
        } else if constexpr (std::is_same_v<T, ast::Call>) {
          const std::string_view name = n.functionName;
          const BuiltinFunction* f = find_builtin_function(name);
          // Unknown functions, wrong counts and binding forms keep the tree's own way.
          if (!f || is_lazy_form(name) ||
              !check_builtin_arity(name, n.arguments.size(), f->min_arguments, f->max_arguments)) {
            return;
          }
          node.kind = name == "if" || name == "ifs" ? Kind::choice : Kind::call;
          node.builtin = f;
          node.name = name;
          for (const auto& argument : n.arguments) operands.push_back(&argument);
        }
      },
      ast.base());
  // Reserves one unbroken run of operand slots before recursing, since the children append their
  // own runs behind it. For `a + b * c` over three properties the nodes are +, a, *, b, c and
  // `operands_` ends as 1, 2, 3, 4: the first pair belongs to +, the second to *.
  node.first = static_cast<std::uint32_t>(operands_.size());
  node.count = static_cast<std::uint32_t>(operands.size());
  operands_.resize(operands_.size() + operands.size());
  nodes_.push_back(std::move(node));
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const std::uint32_t child = add(*operands[k], depth + 1, layout);
    // The recursive `add` may have reallocated `nodes_`, so the parent is looked up by index again
    // and no reference to it is held across the call.
    operands_[nodes_[at].first + k] = child;
  }
  return at;
}

// Within the limits a constant's steps and charges pass as they did once, and are taken; at a
// limit nothing is taken, and the tree finds the same failure at the same point.
bool FormulaPlan::take_constant(FormulaEvaluationContext& context, const Node& node) {
  // `context.steps` can already be above the limit after a failed increment, so `std::min` keeps
  // the unsigned subtraction from wrapping. If the limit were 100 with 95 taken, a constant of 5
  // steps would pass and one of 6 would be refused.
  if (node.steps > kFormulaStepLimit - std::min(context.steps, kFormulaStepLimit) ||
      !charge_fits(context.budget, node.bytes)) {
    return false;
  }
  context.steps += node.steps;
  return true;
}

// The member's input the node reads, or null when the member has none.
const FormulaValue* FormulaPlan::input_of(const FormulaEvaluationContext& context, const Node& node) {
  const FormulaMemberValues& members = context.member_values;
  // The planned place is used only if the same id stands there; a member with fewer or other
  // inputs falls to a search, so a wrong place costs time but does not give another property's
  // value.
  auto found = node.place < members.size() && members.begin()[node.place].first == *node.property
                   ? members.begin() + static_cast<std::ptrdiff_t>(node.place)
                   : members.find(*node.property);
  return found != members.end() ? &found->second : nullptr;
}

FormulaResult<const FormulaValue*> FormulaPlan::value_of(FormulaEvaluationContext& context, std::uint32_t at,
                                                         std::optional<FormulaValue>& scratch) const {
  const Node& node = nodes_[at];
  if (node.kind == Kind::constant && take_constant(context, node)) return &node.value;
  if (node.kind == Kind::property) {
    if (++context.steps > kFormulaStepLimit) return fail(formula_errors::step_limit());
    const FormulaValue* input = input_of(context, node);
    if (!input) return &kEmpty;
    QX_TRY_VOID(charge_value_memory(context.budget, *input));
    return input;
  }
  // The returned pointer lives as long as `scratch` keeps this value, so a caller holding two
  // operands at once needs two of them.
  return &scratch.emplace(QX_TRY(run(context, at)));
}

ValueResult FormulaPlan::run(FormulaEvaluationContext& context, std::uint32_t at) const {
  const Node& node = nodes_[at];
  if (node.kind == Kind::tree) return evaluate_formula_node(context, *node.ast, node.depth);
  if (node.kind == Kind::constant) {
    if (take_constant(context, node)) return node.value;
    return evaluate_formula_node(context, *node.ast, node.depth);
  }
  if (++context.steps > kFormulaStepLimit) return fail(formula_errors::step_limit());
  // Operands computed here; constants and inputs are read in place.
  std::optional<FormulaValue> left;
  std::optional<FormulaValue> right;
  switch (node.kind) {
    case Kind::property: {
      const FormulaValue* input = input_of(context, node);
      if (!input) return FormulaValue{};
      QX_TRY_VOID(charge_value_memory(context.budget, *input));
      return *input;
    }
    case Kind::unary: return apply_formula_unary(node.unary, *QX_TRY(value_of(context, operand(node, 0), left)));
    case Kind::binary: {
      using O = FormulaBinaryOperator;
      // A decided left side returns before the right operand runs, so the right side adds no
      // steps, charges or errors. Either way the result is a Boolean, not the operand itself.
      if (node.binary == O::and_ || node.binary == O::or_) {
        bool first = formula_value_is_truthy(*QX_TRY(value_of(context, operand(node, 0), left)));
        if (node.binary == O::and_ && !first) return FormulaValue{value::Boolean{false}};
        if (node.binary == O::or_ && first) return FormulaValue{value::Boolean{true}};
        bool second = formula_value_is_truthy(*QX_TRY(value_of(context, operand(node, 1), right)));
        return FormulaValue{value::Boolean{second}};
      }
      const FormulaValue* a = QX_TRY(value_of(context, operand(node, 0), left));
      const FormulaValue* b = QX_TRY(value_of(context, operand(node, 1), right));
      return combine_formula_operands(context, node.binary, *a, *b);
    }
    case Kind::conditional: {
      bool condition = formula_value_is_truthy(*QX_TRY(value_of(context, operand(node, 0), left)));
      return run(context, operand(node, condition ? 1 : 2));
    }
    case Kind::choice: {
      // Operands are condition and result pairs with a final fallback. With five of them, k = 0
      // tests operand 0 and may run 1, k = 1 tests 2 and may run 3, then 5 < 4 fails and operand 4
      // is run. Results not chosen are not evaluated.
      for (std::uint32_t k = 0; 2 * k + 1 < node.count - 1; ++k) {
        if (formula_value_is_truthy(*QX_TRY(value_of(context, operand(node, 2 * k), left)))) {
          return run(context, operand(node, 2 * k + 1));
        }
      }
      return run(context, operand(node, node.count - 1));
    }
    default: {
      // The argument array is charged before it is reserved, so a refused budget stops the call
      // before any argument is computed.
      if (!charge_fits(context.budget, saturating_mul(48, node.count))) {
        return fail(construction_memory_refused(context.budget).error());
      }
      BuiltinArguments values;
      values.reserve(node.count);
      for (std::uint32_t k = 0; k < node.count; ++k) values.push_back(QX_TRY(run(context, operand(node, k))));
      BuiltinContext builtin{context.budget, context.now_ms, context.regex_cache, context.time_zone};
      return evaluate_known_builtin(*node.builtin, node.name, std::move(values), builtin);
    }
  }
}

}  // namespace quorex::formula
