// The number functions.

#include <gtest/gtest.h>

#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

TEST(FormulaNumberFunctions, OneArgumentFunctionsAndRound) {
  expect_formulas({
      {"sign(0)", num("1.0")},
      {"sign(-0)", num("-1.0")},
      {"sign(-3)", num("-1.0")},
      {"ln(0)", "formula-non-finite-number: ln produced a non-finite number"},
      {"exp(709) > 0", boolean(true)},
      {"exp(710)", "formula-non-finite-number: exp produced a non-finite number"},
      {"cbrt(-8)", num("-2.0")},
      {"format(ceil(-0.5))", text("-0")},
      {"round(2.5)", num("3.0")},
      {"round(-2.5)", num("-3.0")},
      {"round(3.14159, 2)", num("3.14")},
      {"round(1234.5, -2)", num("1200.0")},
      {"round(1.005, 2)", num("1.0")},
      {"round(2.123456789, 2.9)", num("2.12")},
      {"round(1.5, 40) = round(1.5, 15)", boolean(true)},
      {"round(1234.5, -40)", num("0.0")},
  });
}

TEST(FormulaNumberFunctions, AggregatesFlattenOneLevel) {
  expect_formulas({
      {"sum(1, [2, 3], 4)", num("10.0")},
      {"sum([])", num("0.0")},
      {"mean([])", kEmpty},
      {"mean(5, null)", num("2.5")},
      {"sum([[1]])", "formula-type: Expected a number-compatible value"},
      {"sum(\"12\")", num("12.0")},
      {"median(3, 1, 2)", num("2.0")},
      {"median(4, 1, 3, 2)", num("2.5")},
      {"median([\"nan\", 1, \"nan\", 2, 3])", "formula-non-finite-number: median produced a non-finite number"},
      {"min(4, 2, 9)", num("2.0")},
      {"min([1, 2])", "formula-type: Expected a number-compatible value"},
      {"max(\"nan\", 3)", num("3.0")},
      {"format(min(0, -0))", text("0")},
  });
}

TEST(FormulaNumberFunctions, RangeAndFormatNumber) {
  auto numbers = [](std::initializer_list<const char*> items) {
    std::string out = R"({"kind":"list","items":[)";
    bool first = true;
    for (auto item : items) {
      if (!first) out += ",";
      first = false;
      out += num(item);
    }
    return out + "]}";
  };
  expect_formulas({
      {"range(0, 5)", numbers({"0.0", "1.0", "2.0", "3.0", "4.0"})},
      {"range(10, 0, -2)", numbers({"10.0", "8.0", "6.0", "4.0", "2.0"})},
      {"range(5, 0)", numbers({})},
      {"length(range(0, 1, 0.1))", num("11.0")},
      {"last(range(0, 1, 0.1))", num("0.9999999999999999")},
      {"length(range(0, 2048))", num("2048.0")},
      {"range(0, 2049)", "formula-list-limit: Formula list exceeds the 2048 item limit"},
      {"range(0, 1, 0)", "formula-range-step: range() step cannot be zero"},
      {"formatNumber(1234.5)", text("1234.5")},
      {"formatNumber(1234.5, 2)", text("1234.50")},
      {"formatNumber(1234.567, 2)", text("1234.57")},
      {"formatNumber(0.125, 2)", text("0.12")},
      {"formatNumber(2.5, 0)", text("2")},
      {"formatNumber(-0.001, 2)", text("-0.00")},
      {"formatNumber(1, 16)", "formula-number-format: formatNumber() decimals must be an integer from 0 through 15"},
      {"formatNumber(1, -1)", "formula-number-format: formatNumber() decimals must be an integer from 0 through 15"},
      {"formatNumber(1, 1.5)", "formula-number-format: formatNumber() decimals must be an integer from 0 through 15"},
      {"formatNumber(1, true)", text("1.0")},
      {"formatNumber(\"inf\")", text("inf")},
      {"formatNumber(2 ^ 60)", text("1152921504606846976")},
      {"format(0.000001)", text("0.000001")},
      {"format(1e21)", text("1000000000000000000000")},
      {"pi()", num("3.141592653589793")},
  });
}

}  // namespace
}  // namespace quorex::formula
