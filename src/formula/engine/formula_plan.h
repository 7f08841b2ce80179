#pragma once

// One formula's tree prepared once for the many members of a request: built-in functions found,
// property inputs given their places, and each subtree that reads no property, variable, clock
// or pattern computed once. Binding forms, variables and list functions evaluate through the tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/engine/builtins.h"
#include "formula/engine/evaluator.h"

namespace quorex::formula {

class FormulaPlan {
 public:
  // `root` must outlive the plan. `layout` holds the ids of the members' inputs as evaluations
  // will see them (a member whose inputs differ is still read correctly, only slower).
  FormulaPlan(const FormulaAstNode& root, const FormulaMemberValues& layout, std::int64_t now,
              const date::time_zone* zone);

  // The value or error, the steps taken and the bytes charged of
  // evaluate_formula_node(context, root, 1), for a context of the plan's zone and clock (calls
  // of now() and today() read the context's).
  ValueResult evaluate(FormulaEvaluationContext& context) const { return run(context, 0); }

  std::int64_t now() const { return now_; }
  const date::time_zone* zone() const { return zone_; }

 private:
  enum class Kind : std::uint8_t { tree, constant, property, unary, binary, conditional, choice, call };
  struct Node {
    Kind kind = Kind::tree;
    const FormulaAstNode* ast = nullptr;
    std::size_t depth = 0;
    std::uint32_t first = 0;  // its operands in `operands_`
    std::uint32_t count = 0;
    FormulaUnaryOperator unary = FormulaUnaryOperator::positive;
    FormulaBinaryOperator binary = FormulaBinaryOperator::add;
    // A property: its id and where the layout keeps it.
    const std::string* property = nullptr;
    std::size_t place = 0;
    // A call.
    const BuiltinFunction* builtin = nullptr;
    std::string_view name;
    // A constant: its value and what computing it took.
    FormulaValue value;
    std::uint64_t steps = 0;
    std::uint64_t bytes = 0;
  };

  std::uint32_t add(const FormulaAstNode& node, std::size_t depth, const FormulaMemberValues& layout);
  bool fold(Node& node) const;
  static bool take_constant(FormulaEvaluationContext& context, const Node& node);
  static const FormulaValue* input_of(const FormulaEvaluationContext& context, const Node& node);
  ValueResult run(FormulaEvaluationContext& context, std::uint32_t at) const;
  // The operand's value read in place when it is a constant or an input, else computed into
  // `scratch`.
  FormulaResult<const FormulaValue*> value_of(FormulaEvaluationContext& context, std::uint32_t at,
                                              std::optional<FormulaValue>& scratch) const;
  std::uint32_t operand(const Node& node, std::uint32_t k) const { return operands_[node.first + k]; }

  std::int64_t now_;
  const date::time_zone* zone_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> operands_;
};

}  // namespace quorex::formula
