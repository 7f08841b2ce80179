// Type inference and its exact messages.

#include <gtest/gtest.h>

#include "formula/engine/type_inference.h"
#include "workspace_support.h"

namespace quorex::formula {
namespace {

using namespace testing;

std::string infer(std::string_view text, const std::vector<PropertyDef>& props = {}) {
  auto r = infer_formula_output_type(formula_tree(text), props);
  return r ? formula_type_name(*r) : "error: " + r.error();
}

struct InferCase {
  std::string formula;
  std::string expected;
};

TEST(FormulaTypeInference, OperatorsBranchesAndLists) {
  std::vector<PropertyDef> props = {property("u", PropertyType::Rollup), property("n", PropertyType::Number),
                                    property("tags", PropertyType::Tags)};
  const InferCase cases[] = {
      {"1 + \"a\"", "text"},
      {"1 + prop(\"u\")", "unknown"},
      {"null + 1", "number"},
      {"1 + null", "number"},
      {"null + null", "empty"},
      {"null + \"a\"", "text"},
      {"null + true", "text"},
      {"1 + 1", "number"},
      {"not 1", "error: not operand expects boolean, but received number"},
      {"-\"a\"", "error: numeric unary operand expects number, but received text"},
      {"true ? 1 : \"a\"", "error: Branches return incompatible number and text values"},
      {"true ? 1 : null", "number"},
      {"[1, null, 2]", "list of number"},
      {"[]", "list of unknown"},
      {"[null, null]", "list of unknown"},
      {"[[1], []]", "list of list of unknown"},
      {"[1] = [\"a\"]", "error: Cannot compare list of number with list of text"},
      {"1 = null", "boolean"},
      {"true < false", "error: boolean values cannot be ordered"},
      {"null < 1", "error: Cannot order empty and number values"},
      {"prop(\"u\") < true", "boolean"},
      {"true < prop(\"u\")", "error: boolean values cannot be ordered"},
      {"1 < 2", "boolean"},
      {"\"a\" - 1", "error: left operand expects number, but received text"},
      {"1 and true", "error: left operand expects boolean, but received number"},
      {"prop(\"tags\")", "list of text"},
      {"prop(\"n\") * 2", "number"},
  };
  for (const auto& c : cases) EXPECT_EQ(infer(c.formula, props), c.expected) << c.formula;
}

TEST(FormulaTypeInference, CallsAndTheirCountMessages) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number)};
  const InferCase cases[] = {
      {"abs()", "error: abs() requires exactly 1 arguments"},
      {"substring(\"a\")", "error: substring() requires between 2 and 3 arguments"},
      {"sum()", "error: sum() requires at least 1 arguments"},
      {"sum(1, [2], null)", "number"},
      {"sum(\"a\")", "error: sum expects numbers or lists of numbers, but received text"},
      {"sum([true])", "error: sum expects numbers or lists of numbers, but received list of boolean"},
      {"min([1])", "error: min argument expects number, but received list of number"},
      {"dateStart(dateRange(now(), today()))", "date"},
      {"dateAdd(dateRange(now(), now()), 1, \"day\")", "error: dateAdd argument expects date, but received date range"},
      {"first([[1]])", "list of number"},
      {"flat([[1]])", "list of number"},
      {"flat([1])", "list of number"},
      {"flat(prop(\"gone\"))", "error: Referenced property \"gone\" no longer exists"},
      {"map([1], current * 2)", "list of number"},
      {"filter([1], current)", "error: filter condition expects boolean, but received number"},
      {"map(1, current)", "error: map expects list, but received number"},
      {"current", "error: Unknown Formula variable: current"},
      {"let(x, 1, x + 1)", "number"},
      {"let(\"x\", 1, 2)", "error: let() requires a variable name as its first argument"},
      {"lets(a, 1, b, a + 1, b)", "number"},
      {"lets(a, 1, b, 2)", "error: lets() requires name/value pairs followed by an expression"},
      {"lets(\"a\", 1, 2)", "error: lets() requires variable names before each bound value"},
      {"ifs(true, 1, null)", "number"},
      {"ifs(true, null, null)", "unknown"},
      {"ifs(true, 1)", "error: ifs() requires at least 3 arguments"},
      {"ifs(true, 1, false, 2)", "error: ifs() requires condition/value pairs followed by a fallback"},
      {"if(1, 2, 3)", "error: if condition expects boolean, but received number"},
      {"split(\"a\", \",\")", "list of text"},
      {"slice(prop(\"n\"), 1)", "error: slice argument expects list, but received number"},
      {"concat([1], [2])", "list of number"},
      {"style(\"a\", \"b\", 1)", "error: style argument expects text, but received number"},
      {"Sum(1)", "error: Unsupported Formula function for type inference: Sum"},
  };
  for (const auto& c : cases) EXPECT_EQ(infer(c.formula, props), c.expected) << c.formula;
}

TEST(FormulaTypeInference, PropertyTypesAndFormulaOutputs) {
  PropertyDef rollup = property("r", PropertyType::Rollup);
  rollup.config = workspace::PropertyConfig{};
  rollup.config->rollupOutputType = "list";
  std::vector<PropertyDef> props = {rollup, property("nodef", PropertyType::Formula),
                                    formula_property("f", "1", number_type()), property("c", PropertyType::Calendar)};
  EXPECT_EQ(infer("prop(\"r\")", props), "list of unknown");
  EXPECT_EQ(infer("prop(\"nodef\")", props), "unknown");
  EXPECT_EQ(infer("prop(\"f\")", props), "number");
  EXPECT_EQ(infer("prop(\"c\")", props), "date");
}

}  // namespace
}  // namespace quorex::formula
