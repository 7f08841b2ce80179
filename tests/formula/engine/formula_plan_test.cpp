// A formula's plan against the tree walk: the same value or error, steps and charges for
// every member, also where a subtree computed once would cross the step or memory limit.

#include <gtest/gtest.h>

#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

struct Start {
  std::uint64_t steps = 0;
  std::uint64_t used = 0;
  std::uint64_t limit = kFormulaMemoryLimit;
};

TEST(FormulaPlan, MatchesTheTreeForEveryMemberAndAtEachLimit) {
  const char* formulas[] = {
      R"(prop("n") * 3 % 11 + length(lower("Ab")) + year(prop("d")))",
      R"(if(prop("n") > 1, repeat("ab", 3), upper("c")))",
      R"(ifs(prop("n"), 1, 2 > 1, "x" + 2, 3))",
      R"(lets(x, 2 * 3, y, prop("n"), x + y))",
      R"(map([1, 2, 3], current * 2 + prop("n")))",
      R"(sum([1, 2, 3]) + prop("n"))",
      R"(1 / 0 + prop("n"))",
      R"(length(repeat("abc", 1000)) + prop("n"))",
      R"(unknown(1) + prop("n"))",
      R"(length("a", prop("n")))",
      R"(not prop("n") or false)",
      R"(-(2 ^ 3) + prop("n"))",
      R"(prop("n") ? "y" : lower("N"))",
      R"([1, prop("n"), lower("Q")])",
      R"(year(now()) + prop("n"))",
      R"(format(prop("missing")) + upper("z"))",
      R"(contains(prop("t"), lower("B")) and prop("t") != "")",
      R"(test(prop("t"), "b+") or length(replace("abc", "b+", "x")) > 2)",
  };
  FormulaMemberValues numbers;
  numbers["n"] = value::Number{4.5};
  numbers["d"] = value::Date{1700000000000LL, std::nullopt, true};
  numbers["t"] = value::Text{"abc", {}};
  FormulaMemberValues texts;
  texts["n"] = value::Text{"12", {}};
  texts["t"] = value::Text{"", {}};
  FormulaMemberValues none;
  std::vector<Start> starts = {{}, {0, kFormulaMemoryLimit - 40}, {0, 0, 16}, {0, 0, 200}, {0, 0, 3100}};
  for (std::uint64_t left = 0; left <= 14; ++left) starts.push_back({kFormulaStepLimit - left});
  for (const char* text : formulas) {
    const FormulaAstNode tree = formula_tree(text);
    const FormulaPlan plan(tree, numbers, 0, resolve_formula_time_zone());
    for (const FormulaMemberValues* members : {&numbers, &texts, &none}) {
      for (const Start& start : starts) {
        // A failure names the formula, the member and the start.
        FormulaConstructionBudget budget{start.used, start.limit};
        walk_beside_plan(tree, plan, *members, budget, start.steps,
                         std::string(text) + " / member " + std::to_string(members->size()) + " / steps " +
                             std::to_string(start.steps) + " used " + std::to_string(start.used) + " limit " +
                             std::to_string(start.limit));
      }
    }
  }
}

TEST(FormulaPlan, ReadsEachMembersPropertiesAndTheClockEveryTime) {
  FormulaMemberValues layout;
  layout["n"] = value::Number{1};
  // The plan refers to its tree, which outlives it as a stored definition does.
  const auto tree = formula_tree(R"(prop("n") * 2 + year(now()) + length(lower("Ab")))");
  const FormulaPlan plan(tree, layout, 0, resolve_formula_time_zone());
  // Another member, its input at another place, and a later clock.
  FormulaMemberValues other;
  other["a"] = value::Number{100};
  other["n"] = value::Number{5};
  FormulaConstructionBudget budget;
  FormulaEvaluationContext context(other, budget, 1700000000000LL, plan.zone());
  const int year = local_date_time_from_ms(1700000000000LL, plan.zone())->date.year;
  EXPECT_EQ(describe(plan.evaluate(context)), num(std::to_string(10 + year + 2) + ".0"));
}

}  // namespace
}  // namespace quorex::formula
