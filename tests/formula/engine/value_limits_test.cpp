// Construction sizes, the budget, and the text form of values.

#include <gtest/gtest.h>

#include "formula/engine/value_limits.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

FormulaValue number(double n) { return FormulaValue{value::Number{n}}; }
FormulaValue list(std::vector<FormulaValue> items) { return FormulaValue{value::List{std::move(items)}}; }

// Wraps a number in the given count of lists, so the value has one level more than the argument:
// nested(63) is 64 levels deep and passes, nested(64) is 65 and is refused.
FormulaValue nested(int lists) {
  FormulaValue v = number(1);
  for (int i = 0; i < lists; ++i) v = list({std::move(v)});
  return v;
}

TEST(FormulaValueLimits, ConstructionSizes) {
  EXPECT_EQ(formula_value_construction_size(number(1)).value(), 48u);
  EXPECT_EQ(formula_value_construction_size(list({number(1), number(2), number(3)})).value(), 336u);
  FormulaValue styled{value::Text{"ab", {{"ab", std::nullopt, std::nullopt}}}};
  // One styled run over the same two characters adds 58 to the 50 that the bare text below costs.
  EXPECT_EQ(formula_value_construction_size(styled).value(), 108u);
  EXPECT_EQ(formula_value_construction_size(FormulaValue{value::Text{"ab", {}}}).value(), 50u);
  EXPECT_TRUE(formula_value_construction_size(list(std::vector<FormulaValue>(2048))));
  EXPECT_EQ(formula_value_construction_size(list(std::vector<FormulaValue>(2049))).error().code, "formula-list-limit");
  EXPECT_TRUE(formula_value_construction_size(nested(63)));
  auto deep = formula_value_construction_size(nested(64));
  EXPECT_EQ(deep.error().message, "Formula value exceeds the 64 level depth limit");
}

TEST(FormulaValueLimits, BudgetChargesUpToTheLimitAndKeepsUsedOnFailure) {
  FormulaConstructionBudget budget{0, 100};
  EXPECT_TRUE(charge_construction_memory(budget, 100));
  EXPECT_EQ(charge_construction_memory(budget, 1).error().message,
            "Formula exceeded the 100 byte construction memory limit");
  EXPECT_EQ(budget.used, 100u);
  FormulaConstructionBudget other{50, 100};
  // 50 plus UINT64_MAX wraps round to 49, which would look within the limit of 100, so the check
  // cannot rely on that plain sum.
  EXPECT_FALSE(charge_construction_memory(other, UINT64_MAX));
  EXPECT_TRUE(charge_construction_memory(other, 10));
  EXPECT_EQ(other.used, 60u);
}

TEST(FormulaValueLimits, TextValuesAndTextForms) {
  EXPECT_TRUE(make_text_value(std::string(131072, 'a')));
  EXPECT_EQ(make_text_value(std::string(131073, 'a')).error().code, "formula-text-limit");
  // Shared by the form() calls below, so their charges add up against one limit.
  FormulaConstructionBudget budget;
  auto form = [&](const FormulaValue& v) { return formula_value_text(v, budget).value(); };
  EXPECT_EQ(form(list({number(1), number(2.5), FormulaValue{value::Text{"a", {}}}})), "1, 2.5, a");
  EXPECT_EQ(form(FormulaValue{value::Date{1, 2, true}}), "1\u20132");
  // An empty item writes nothing but keeps its separators, while a nested list, as in the next
  // check, loses its brackets and reads as one flat list.
  EXPECT_EQ(form(list({number(1), FormulaValue{}, number(2)})), "1, , 2");
  EXPECT_EQ(form(list({list({number(1), number(2)}), number(3)})), "1, 2, 3");
  // This is 2 to the 60th, written with all its digits and no exponent; 1e-7 below is spelled out
  // in the same way.
  EXPECT_EQ(form(number(1152921504606846976.0)), "1152921504606846976");
  EXPECT_EQ(form(number(-0.0)), "-0");
  EXPECT_EQ(form(number(1e-7)), "0.0000001");
  FormulaConstructionBudget small{0, 36};
  EXPECT_EQ(formula_value_text(number(12), small).value(), "12");  // 32 up front, 2 for the digits
  // The first call left 34 of 36 used, so this one is refused at its 32 up front.
  EXPECT_EQ(formula_value_text(number(12), small).error().code, "formula-memory-limit");
}

}  // namespace
}  // namespace quorex::formula
