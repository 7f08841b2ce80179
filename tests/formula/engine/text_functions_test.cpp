// The text functions and the arity texts of the dispatcher.

#include <gtest/gtest.h>

#include "formula/engine/builtins.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

std::string texts(std::initializer_list<std::string_view> items) {
  std::string out = R"({"kind":"list","items":[)";
  bool first = true;
  for (auto item : items) {
    if (!first) out += ",";
    first = false;
    out += text(item);
  }
  return out + "]}";
}

TEST(FormulaTextFunctions, CharactersCaseAndTrim) {
  expect_formulas({
      {"length(\"naïve\")", num("5.0")},
      {"length([[1], [2], [3]])", num("3.0")},
      {"length(12.5)", num("4.0")},
      {"length(true)", num("4.0")},
      {"length(null)", num("0.0")},
      {"format(3)", text("3")},
      {"format(0.1)", text("0.1")},
      {"format([1, 2, 3])", text("1, 2, 3")},
      {"upper(\"straße\")", text("STRASSE")},
      {"lower(\"ΟΔΟΣ\")", text("οδος")},
      {"upper(12)", text("12")},
      {"trim(\"\u00a0 a b \")", text("a b")},
  });
}

TEST(FormulaTextFunctions, SearchAndPositions) {
  expect_formulas({
      {"contains([1, 2], \"1\")", boolean(false)},
      {"contains([1, 2], 1)", boolean(true)},
      {"contains(\"abc\", \"\")", boolean(true)},
      {"contains(123, 2)", boolean(true)},
      {"startsWith(\"abc\", \"\")", boolean(true)},
      {"endsWith(\"abc\", \"abcd\")", boolean(false)},
      {"substring(\"abcdef\", 0, 3)", text("abc")},
      {"substring(\"abcdef\", 3, 0)", text("abc")},
      {"substring(\"abcdef\", -2)", text("ef")},
      {"substring(\"abcdef\", 10)", text("")},
      {"substring(\"abcdef\", -10, 2)", text("ab")},
      {"substring(\"héllo\", 1, 2)", text("é")},
  });
}

TEST(FormulaTextFunctions, RepeatAndSplitBoundTheirResults) {
  expect_formulas({
      {"repeat(\"ab\", -1)", text("")},
      {"repeat(\"ab\", 3)", text("ababab")},
      {"repeat(\"ab\", 2049)", "formula-list-limit: Formula list exceeds the 2048 item limit"},
      {"repeat(\"\", 2049)", "formula-list-limit: Formula list exceeds the 2048 item limit"},
      {"repeat(repeat(\"x\", 2000), 66)", "formula-text-limit: Formula text exceeds the 131072 byte limit"},
      {"repeat(\"a\", \"x\")", R"(formula-type: Expected a number; received "x")"},
      {"split(\"a,,b,\", \",\")", texts({"a", "", "b", ""})},
      {"split(\"\", \",\")", texts({""})},
      {"split(\"\", \"\")", texts({})},
      {"split(\"héllo\", \"\")", texts({"h", "é", "l", "l", "o"})},
      {"length(split(repeat(\",\", 2047), \",\"))", num("2048.0")},
      {"split(repeat(\",\", 2048), \",\")", "formula-list-limit: Formula list exceeds the 2048 item limit"},
  });
}

TEST(FormulaTextFunctions, PatternFunctions) {
  expect_formulas({
      {"replace(\"1-2-3\", \"-\", \":\")", text("1:2-3")},
      {"replaceAll(\"1-2-3\", \"-\", \":\")", text("1:2:3")},
      {"replaceAll(\"a-b\", \"(\\\\w)\", \"[$1]\")", text("[a]-[b]")},
      {"replaceAll(\"a-b\", \"(?<w>\\\\w)\", \"${w}$$\")", text("a$-b$")},
      {"replace(\"ab\", \"(a)(x)?\", \"[$2$9$1a${1}a]\")", text("[aa]b")},
      {"replaceAll(repeat(\"a\", 1000), \"(\\\\w)\", \"[$1]\")",
       "formula-text-limit: Formula text exceeds the 131072 byte limit"},
      {"length(replace(repeat(\"a\", 1000), \"(\\\\w)\", \"[$1]\"))", num("1002.0")},
      {"length(replaceAll(repeat(\"a\", 1000), \"\\\\w\", \"[ab]\"))", num("4000.0")},
      {"test(\"ABC-123\", \"^[A-Z]+-\\\\d+$\")", boolean(true)},
      {"match(\"A1 B2\", \"\\\\d\")", texts({"1", "2"})},
      {"match(\"abc\", \"x\")", texts({})},
      {"match(\"baaab\", \"a*\")", texts({"", "aaa", ""})},
      {"match(\"abc\", \"\")", texts({"", "", "", ""})},
      {"test(\"\", \"\")", boolean(true)},
      {"test(\"a5\", 5)", boolean(true)},
  });
}

TEST(FormulaBuiltins, ArityMessagesNameTheExpectedCount) {
  expect_formulas({
      {"lower(\"a\", \"b\")", "formula-arity: lower() expects 1 arguments; received 2"},
      {"pi(1)", "formula-arity: pi() expects 0 arguments; received 1"},
      {"sum()", "formula-arity: sum() expects 1 or more arguments; received 0"},
      {"concat()", "formula-arity: concat() expects 1 or more arguments; received 0"},
      {"substring(\"a\")", "formula-arity: substring() expects 2 or 3 arguments; received 1"},
      {"map([1])", "formula-arity: map() expects 2 arguments; received 1"},
      {"lets(a, 1)", "formula-arity: lets() expects 3 or more arguments; received 2"},
  });
}

TEST(FormulaBuiltins, EveryNameOfTheTableHasABody) {
  // Called with too few arguments, a name with a body reports its arity, never "unsupported".
  ASSERT_EQ(builtin_functions().size(), 78u);
  for (const auto& f : builtin_functions()) {
    if (f.min_arguments == 0) continue;
    std::string call = std::string(f.name) + "()";
    EXPECT_TRUE(eval(call).starts_with("formula-arity: ")) << call << " → " << eval(call);
  }
  for (std::string_view name : {"pi", "e", "now", "today"}) {
    EXPECT_FALSE(eval(std::string(name) + "()").starts_with("formula-")) << name;
  }
}

TEST(FormulaBuiltins, NumberAndIntegerReadings) {
  expect_formulas({
      {"at([10, 20, 30], 1.9)", num("20.0")},
      {"at([10, 20, 30], -2.9)", num("20.0")},
      {"at([10, 20, 30], \" 1 \")", num("20.0")},
      {"at([10, 20, 30], true)", num("20.0")},
      {"at([10, 20, 30], null)", num("10.0")},
      {"at([10, 20, 30], \"nan\")", num("10.0")},
      {"at([10, 20, 30], 1e19)", "formula-number-range: Formula integer is outside the supported range"},
      {"at([10, 20, 30], \"inf\")", "formula-number-range: Formula integer is outside the supported range"},
      {"toNumber(\"1e3\")", num("1000.0")},
      {"toNumber(\"+.5\")", num("0.5")},
      {"toNumber(\"5.\")", num("5.0")},
      {"toNumber(\"1,5\")", R"(formula-type: Expected a number; received "1,5")"},
      {"toNumber(\"inf\")", "formula-non-finite-number: toNumber produced a non-finite number"},
      {"sqrt(-1)", "formula-non-finite-number: sqrt produced a non-finite number"},
      {"toNumber(dateStart(7))", num("7.0")},
      {"toNumber([1])", "formula-type: Expected a number-compatible value"},
  });
}

}  // namespace
}  // namespace quorex::formula
