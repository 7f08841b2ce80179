// The node walk, operators, truth test, ordering and the three evaluation limits; calls with
// their lazy forms, bindings and list functions.

#include <gtest/gtest.h>

#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

TEST(FormulaEvaluator, ArithmeticReadsNumbersAndDividesSafely) {
  // The divisor is tested for zero before the left operand is read, so "a" / 0 reports the
  // division and 0 / "a" the type. null reads as 0, which also makes it a zero divisor, but empty
  // text is an error and not 0. Numeric text may have spaces around it. The remainder takes the
  // sign of the left operand: -7 % 3 is -1 and 7 % -3 is 1. A power without a real or finite
  // result is an error, not a NaN or infinity value.
  expect_formulas({
      {"1 + 1", num("2.0")},
      {"1 / 0", "formula-division-by-zero: Formula cannot divide by zero"},
      {"5 % 0", "formula-division-by-zero: Formula cannot divide by zero"},
      {"\"a\" / 0", "formula-division-by-zero: Formula cannot divide by zero"},
      {"0 / \"a\"", R"(formula-type: Expected a number; received "a")"},
      {"\"2\" * \"3\"", num("6.0")},
      {"\" 2 \" - 1", num("1.0")},
      {"null - 1", num("-1.0")},
      {"\"\" - 1", R"(formula-type: Expected a number; received "")"},
      {"5 / null", "formula-division-by-zero: Formula cannot divide by zero"},
      {"-7 % 3", num("-1.0")},
      {"7 % -3", num("1.0")},
      {"5.5 % 2", num("1.5")},
      {"2 ^ 0.5", num("1.4142135623730951")},
      {"(-8) ^ (1 / 3)", "formula-non-finite-number: power produced a non-finite number"},
      {"10 ^ 400", "formula-non-finite-number: power produced a non-finite number"},
      {"+\"4\"", num("4.0")},
      {"-true", num("-1.0")},
      {"now() - 1", "formula-type: Expected a number-compatible value"},
  });
}

TEST(FormulaEvaluator, AddSumsNumbersWithEmptyAsZeroAndJoinsEveryOtherKind) {
  // null counts as 0 only beside a number; two nulls stay empty. Because addition runs left to
  // right, null + null + 1 is empty + 1, which is 1. Any other pairing joins texts, so true + 1 is
  // "true1" and numeric text is not added up. A list is joined with ", " first, which is how [1,
  // 2] + 3 ends in "23".
  expect_formulas({
      {"null + 5", num("5.0")},
      {"5 + null", num("5.0")},
      {"null + 0", num("0.0")},
      {"null + null", kEmpty},
      {"null + null + 1", num("1.0")},
      {"null + 80 + 1", num("81.0")},
      {"true + 1", text("true1")},
      {"true + null", text("true")},
      {"null + \"a\"", text("a")},
      {"\"a\" + null", text("a")},
      {"1 + \"2\"", text("12")},
      {"1 + \"1\"", text("11")},
      {"[1, 2] + 3", text("1, 23")},
      {"[1] + null", text("1")},
  });
}

TEST(FormulaEvaluator, SumOfPropertiesWithAnEmptyOneStaysANumber) {
  Evaluation cells;
  cells.members["pages"] = FormulaValue{value::Number{80}};
  // The cost property is not set and reads as empty, so the sum is 0 + 80 + 1.
  EXPECT_EQ(describe(cells.run("prop(\"cost\") + prop(\"pages\") + 1")), num("81.0"));
  cells.members["pages"] = FormulaValue{value::Number{0}};
  EXPECT_EQ(describe(cells.run("prop(\"cost\") + prop(\"pages\")")), num("0.0"));
}

TEST(FormulaEvaluator, TruthTestAndLazyLogic) {
  // Text is true unless it is empty, so even "false" picks the first branch. and/or return a
  // boolean, not the deciding operand, and skip the right side once the left one settles the
  // result; the division by zero and the unknown name would otherwise raise errors.
  expect_formulas({
      {"not null", boolean(true)},
      {"not \"\"", boolean(true)},
      {"not 0", boolean(true)},
      {"not -0", boolean(true)},
      {"not []", boolean(true)},
      {"not now()", boolean(false)},
      {"false and (1 / 0 > 0)", boolean(false)},
      {"true or undefined_name", boolean(true)},
      {"1 and \"x\"", boolean(true)},
      {"\"false\" ? 1 : 2", num("1.0")},
      {"0 ? 1 / 0 : 2", num("2.0")},
  });
}

TEST(FormulaEvaluator, EqualityIsStructuralAndOrderingRefusesMixedKinds) {
  const std::string different = "formula-compare: Formula values of different types are not comparable";
  // Equality accepts any two kinds and answers false when they differ, while ordering reports an
  // error, even for two nulls or two lists. Text is ordered by character code, so "B" comes before
  // "a".
  expect_formulas({
      {"1 < \"2\"", different},
      {"null < 1", different},
      {"[1] < [2]", different},
      {"null < null", different},
      {"[1] = [1]", boolean(true)},
      {"1 = \"1\"", boolean(false)},
      {"null = null", boolean(true)},
      {"0 <= -0", boolean(true)},
      {"\"B\" < \"a\"", boolean(true)},
      {"\"a\" < \"ab\"", boolean(true)},
      {"false < true", boolean(true)},
  });
  Evaluation nan;
  // The NaN is supplied as a property value because the operators report non-finite results as
  // errors. Both operands are numbers here, so the message differs from the one for mixed kinds.
  nan.members["n"] = FormulaValue{value::Number{NAN}};
  EXPECT_EQ(describe(nan.run("prop(\"n\") < 1")), "formula-compare: Numbers are not comparable");
  // Two dates with one start: ordered equal, yet not equal.
  expect_formulas({
      {"dateStart(5) <= dateRange(5, 9)", boolean(true)},
      {"dateStart(5) >= dateRange(5, 9)", boolean(true)},
      {"dateStart(5) = dateRange(5, 9)", boolean(false)},
  });
}

TEST(FormulaEvaluator, PropertiesAndVariables) {
  Evaluation e;
  e.members["p1"] = FormulaValue{value::Number{4}};
  EXPECT_EQ(describe(e.run("prop(\"p1\") * 2")), num("8.0"));
  EXPECT_EQ(describe(e.run("prop(\"missing\")")), kEmpty);
  // Unlike a missing property, which is empty, a missing variable is an error. Its span covers
  // just the y, at offset 4 of the text.
  auto unknown = e.run("1 + y");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "formula-unknown-variable");
  EXPECT_EQ(unknown.error().message, "Unknown Formula variable: y");
  EXPECT_EQ(unknown.error().span, (FormulaSourceSpan{4, 5}));
}

std::string nested_not(int levels) {
  // `levels` nodes deep: levels - 1 nots around a literal.
  std::string out;
  for (int i = 1; i < levels; ++i) out += "not ";
  return out + "true";
}

TEST(FormulaEvaluator, DepthLimitHoldsAt64LevelsWithTheNodeSpan) {
  // 63 nots are an odd number, so true comes out as false.
  EXPECT_EQ(eval(nested_not(64)), boolean(false));
  // The reported span is that of the node that went too deep: 64 nots of four characters each put
  // the literal at 256 to 260.
  auto deep = evaluate_text(nested_not(65));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().code, "formula-depth-limit");
  EXPECT_EQ(deep.error().message, "Formula exceeded the 64 level depth limit");
  EXPECT_EQ(deep.error().span, (FormulaSourceSpan{256, 260}));  // the literal at depth 65
}

std::string list_of(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += i ? ",0" : "0";
  return out + "]";
}

TEST(FormulaEvaluator, ListLiteralLimitIsCheckedBeforeItemsAreEvaluated) {
  EXPECT_EQ(eval("length(" + list_of(2048) + ")"), num("2048.0"));
  // Cutting the opening bracket off the second list splices its 2,048 items after 1 / 0, making
  // 2,049. The division by zero comes first, so getting the list error proves that the length is
  // tested before any item runs.
  auto over = evaluate_text("[1 / 0," + list_of(2048).substr(1));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "formula-list-limit");
  EXPECT_EQ(over.error().message, "Formula list exceeds the 2048 item limit");
  EXPECT_TRUE(over.error().span);
}

// Yields 2^levels ones under a tree just levels + 1 deep, so a formula can reach the step limit
// without touching the 64 level depth limit.
std::string balanced_sum(int levels) {
  if (levels == 0) return "1";
  std::string half = balanced_sum(levels - 1);
  return "(" + half + " + " + half + ")";
}

TEST(FormulaEvaluator, StepLimitCountsNodesAndListIterations) {
  // map over 2,048 items: 1 + 1 + 2,048 list items + per item one visit and one node.
  EXPECT_EQ(eval("length(map(" + list_of(2048) + ", 1))"), num("2048.0"));
  // A balanced sum of 2^15 ones has 65,535 nodes, half as many fit.
  EXPECT_EQ(eval(balanced_sum(14)), num("16384.0"));
  // The step limit belongs to the evaluation as a whole, so its error carries no span, unlike the
  // depth and list errors.
  auto over = evaluate_text(balanced_sum(15));
  ASSERT_FALSE(over);
  EXPECT_EQ(describe(over), "formula-step-limit: Formula exceeded the 50000 evaluation step limit");
  EXPECT_FALSE(over.error().span);
}

TEST(FormulaCalls, ConditionsEvaluateOnlyTheChosenBranch) {
  // The argument count of if() is checked even when the missing branch would not be chosen. ifs()
  // takes condition and value pairs followed by a fallback, so ifs(false, 1, 2) gives 2.
  expect_formulas({
      {"if(true, 1)", "formula-arity: if() expects 3 arguments; received 2"},
      {"if(true, 1, 1 / 0)", num("1.0")},
      {"if(0, 1 / 0, 2)", num("2.0")},
      {"ifs(false, 1, 2)", num("2.0")},
      {"ifs(1 > 0, 5, 1 / 0)", num("5.0")},
      {"ifs(false, 1, false, 2, 3)", num("3.0")},
  });
}

TEST(FormulaCalls, BindingsScopeAndRefuseNonIdentifiers) {
  const std::string binding = "formula-binding: Formula bindings require an identifier as their name";
  // The value is evaluated before its name is bound, so the inner let(x, x + 1, x) reads the outer
  // x and gives 2. lets() binds from left to right: later values see earlier names, and a repeated
  // name replaces the earlier one. An even argument count leaves no final expression and is
  // refused. current and index are reserved for the list functions and cannot be bound, even if
  // the body does not use them.
  expect_formulas({
      {"let(x, 1, x + 1)", num("2.0")},
      {"let(x, 1, let(x, x + 1, x))", num("2.0")},
      {"let(x, 1, y)", "formula-unknown-variable: Unknown Formula variable: y"},
      {"let(current, 1, current)", binding},
      {"let(index, 1, 2)", binding},
      {"let(\"x\", 1, 2)", binding},
      {"let(prop(\"a\"), 1, 2)", binding},
      {"let(naïve_2, 1, naïve_2)", num("1.0")},
      {"lets(a, 1, b, a + 1, b)", num("2.0")},
      {"lets(a, 1, a, 2, a)", num("2.0")},
      {"lets(a, 1, b, 2)", "formula-arity: lets() requires name/value pairs followed by an expression"},
  });
  auto bad = evaluate_text("let(\"x\", 1, 2)");
  ASSERT_FALSE(bad);
  // The span marks the offending name argument, quotes included, not the whole call.
  EXPECT_EQ(bad.error().span, (FormulaSourceSpan{4, 7}));
}

TEST(FormulaCalls, ListFunctionsBindCurrentAndIndexAndStopEarly) {
  // The division cases rely on stopping early. some() is settled by 10 / 1 > 1 and does not reach
  // 10 / 0; every() is settled by 1 / -2 > 0 being false and does not reach 1 / 0. On an empty
  // list the expression is not evaluated at all, so the unknown name raises no error. A single
  // value acts as a list of one, null as an empty list. A nested map binds its own current and
  // hides the outer one.
  expect_formulas({
      {"map([1, 2, 3], current * 2)", R"({"kind":"list","items":[)" + num("2.0") + "," + num("4.0") + "," + num("6.0") + "]}"},
      {"map([7, 8], index)", R"({"kind":"list","items":[)" + num("0.0") + "," + num("1.0") + "]}"},
      {"filter([1, 2, 3], current > 1)", R"({"kind":"list","items":[)" + num("2.0") + "," + num("3.0") + "]}"},
      {"find([1, 2, 3], current > 5)", kEmpty},
      {"findIndex([5, 6], current = 6)", num("1.0")},
      {"findIndex([5, 6], current = 7)", num("-1.0")},
      {"some([1, 0], 10 / current > 1)", boolean(true)},
      {"every([0, 2], 1 / (current - 2) > 0)", boolean(false)},
      {"some([], undefined_name)", boolean(false)},
      {"every([], undefined_name)", boolean(true)},
      {"map(5, current + 1)", R"({"kind":"list","items":[)" + num("6.0") + "]}"},
      {"map(null, current)", R"({"kind":"list","items":[]})"},
      {"map([[1, 2], [3]], map(current, current * 10))",
       R"({"kind":"list","items":[{"kind":"list","items":[)" + num("10.0") + "," + num("20.0") +
           R"(]},{"kind":"list","items":[)" + num("30.0") + "]}]}"},
  });
}

TEST(FormulaCalls, ArgumentErrorsWinOverArityAndUnknownNames) {
  // Arguments are evaluated first, and the function name and argument count are looked at
  // afterwards. Sum with a capital S is unknown because names are case-sensitive, but a failing
  // argument hides that.
  expect_formulas({
      {"lower(1 / 0, 2)", "formula-division-by-zero: Formula cannot divide by zero"},
      {"Sum(1 / 0)", "formula-division-by-zero: Formula cannot divide by zero"},
      {"Sum(1)", "formula-unsupported-function: Unsupported Formula function: Sum"},
  });
}

}  // namespace
}  // namespace quorex::formula
