// The list functions, and sort over any mix of kinds.

#include <random>

#include <gtest/gtest.h>

#include "formula/engine/builtins.h"
#include "formula/engine/stable_merge_sort.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

std::string list(std::initializer_list<std::string> items) {
  std::string out = R"({"kind":"list","items":[)";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ",";
    first = false;
    out += item;
  }
  return out + "]}";
}

TEST(FormulaListFunctions, PositionsAndSlices) {
  expect_formulas({
      {"first([])", kEmpty},
      {"first(5)", num("5.0")},
      {"last([[1]])", list({num("1.0")})},
      {"at([10, 20, 30], -1)", num("30.0")},
      {"at([10, 20, 30], -3)", num("10.0")},
      {"at([10, 20, 30], -4)", num("10.0")},
      {"at([10, 20, 30], 3)", kEmpty},
      {"slice([1, 2, 3, 4], 1, 3)", list({num("2.0"), num("3.0")})},
      {"slice([1, 2, 3, 4], 3, 1)", list({num("2.0"), num("3.0")})},
      {"slice([1, 2, 3, 4], -2)", list({num("3.0"), num("4.0")})},
      {"slice([1, 2, 3, 4], 1, 1)", list({})},
      {"slice([1, 2, 3, 4], 10)", list({})},
  });
}

TEST(FormulaListFunctions, BuildingListsRespectsTheItemLimit) {
  expect_formulas({
      {"concat([1, 2], 3, null, [[4]])", list({num("1.0"), num("2.0"), num("3.0"), list({num("4.0")})})},
      {"concat(range(0, 1500), range(0, 1500))", "formula-list-limit: Formula list exceeds the 2048 item limit"},
      {"length(concat(range(0, 1024), range(0, 1024)))", num("2048.0")},
      {"unique([1, 1, 2, 1.0, -0, 0])", list({num("1.0"), num("2.0"), num("-0.0")})},
      {"length(unique([\"a\", style(\"a\", \"b\")]))", num("2.0")},
      {"reverse(null)", list({})},
      {"flat([[1], [2, 3]])", list({num("1.0"), num("2.0"), num("3.0")})},
      {"flat([[[1]]])", list({list({num("1.0")})})},
      {"flat(5)", list({num("5.0")})},
      {"flat([range(0, 2048), 1])", "formula-list-limit: Formula list exceeds the 2048 item limit"},
      {"join([1, 2, 3], \"-\")", text("1-2-3")},
      {"join([1, 2, 3], \"\")", text("123")},
      {"join([[1, 2], 3], \";\")", text("1, 2;3")},
      {"join([], \",\")", text("")},
      {"join(7, \",\")", text("7")},
  });
}

TEST(FormulaListFunctions, EmptyTest) {
  for (const char* yes : {"null", "false", "0", "-0", "\"\"", "[]"}) {
    EXPECT_EQ(eval(std::string("empty(") + yes + ")"), boolean(true)) << yes;
  }
  for (const char* no : {"\" \"", "true", "1", "dateStart(0)", "[null]"}) {
    EXPECT_EQ(eval(std::string("empty(") + no + ")"), boolean(false)) << no;
  }
}

TEST(FormulaListFunctions, SortOrdersWithinKindsAndByTextFormAcrossKinds) {
  expect_formulas({
      {"sort([10, 9, 2])", list({num("2.0"), num("9.0"), num("10.0")})},
      {"sort([\"b\", \"a\", \"B\"])", list({text("B"), text("a"), text("b")})},
      {"sort([\"ab\", \"a\"])", list({text("a"), text("ab")})},
      {"sort([true, false])", list({boolean(false), boolean(true)})},
      {"sort([2, \"10\"])", list({text("10"), num("2.0")})},
      {"sort([\"x\", null])", list({kEmpty, text("x")})},
      {"sort([])", list({})},
  });
  // Equal numbers and dates of one start keep their input order.
  EXPECT_EQ(eval("map(sort([dateRange(5, 9), dateStart(5), dateRange(5, 1)]), timestamp(dateEnd(current)))"),
            list({num("9.0"), num("5.0"), num("1.0")}));
}

TEST(FormulaListFunctions, SortOfMixedListsReturnsEveryItemExactlyOnce) {
  // 9 < 10 as numbers, "10" < "5" and "5" < 9 by text forms: no consistent order exists.
  std::mt19937 random(7);
  const char* pool[] = {"9", "10", "\"5\"", "null", "true", "[1]", "\"a\"", "dateStart(3)", "-0", "0"};
  for (int round = 0; round < 50; ++round) {
    std::string items;
    int n = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) items += std::string(i ? ", " : "") + pool[random() % std::size(pool)];
    auto input = evaluate_text("[" + items + "]");
    auto sorted = evaluate_text("sort([" + items + "])");
    ASSERT_TRUE(input && sorted) << items;
    const auto& in = std::get<value::List>(*input).items;
    const auto& out = std::get<value::List>(*sorted).items;
    ASSERT_EQ(out.size(), in.size()) << items;
    auto count = [](const std::vector<FormulaValue>& values, const FormulaValue& x) {
      return std::count_if(values.begin(), values.end(), [&](const auto& v) { return formula_values_eq(v, x); });
    };
    for (const auto& item : in) EXPECT_EQ(count(out, item), count(in, item)) << items;
  }
}

TEST(FormulaListFunctions, MergeSortFinishesOnAnyComparison) {
  // A comparison that answers at random is no order at all; every item still comes back once.
  std::mt19937 random(11);
  std::vector<int> items(2048);
  for (int i = 0; i < 2048; ++i) items[static_cast<std::size_t>(i)] = i;
  stable_merge_sort(items, [&](int, int) { return random() % 2 == 0; });
  std::vector<int> seen(2048, 0);
  for (int x : items) ++seen[static_cast<std::size_t>(x)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2048);
  // And it is stable for a consistent one.
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < 100; ++i) pairs.emplace_back(i % 3, i);
  stable_merge_sort(pairs, [](auto a, auto b) { return a.first < b.first; });
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
}

}  // namespace
}  // namespace quorex::formula
