/*
 * Pins the JSON form, the reader's messages and the equality of formula values. In-memory values
 * are written as text and as a tree and also measured, and the three results must agree; JSON
 * input is then read for its error wording or written back in canonical form. Equality is tested
 * on the values themselves, and it does not follow the JSON text: two numbers that are written
 * differently can be equal, and two that are both written as null can be unequal. The small
 * builders at the top keep nested values readable.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "formula/value.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

FormulaValue num(double v) { return value::Number{v}; }
// With no spans given, the list is empty, which is also how plain text is held; the writer then
// leaves out the "spans" key.
FormulaValue text(std::string v, std::vector<FormulaRichTextSpan> spans = {}) {
  return value::Text{std::move(v), std::move(spans)};
}
FormulaValue list(std::vector<FormulaValue> items) { return value::List{std::move(items)}; }

TEST(FormulaValueJson, GoldenTextOfEveryVariant) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Flags left out of the initializer stay false, so the golden style holds only "bold" and
  // "color".
  FormulaRichTextStyle bold_red{.bold = true, .color = FormulaRichTextColor::red, .background = std::nullopt};
  struct Golden {
    FormulaValue value;
    std::string json;
  };
  // Finite numbers always show that they are floating point, by a fraction or an exponent: 2 is
  // written 2.0, and 1e15 is written out in full while 1e16 becomes 1e+16. At the small end
  // 0.00001 stays plain and 1.5e-7 takes an exponent. NaN and the infinities have no JSON form and
  // become null. In text, control characters below 0x20 are escaped, but the 0x7f byte, the
  // accented letter and the slash pass through unchanged. An unset date end writes no key.
  std::vector<Golden> cases = {
      {value::Empty{}, R"({"kind":"empty"})"},
      {value::Boolean{true}, R"({"kind":"boolean","value":true})"},
      {num(2.0), R"({"kind":"number","value":2.0})"},
      {num(0.0), R"({"kind":"number","value":0.0})"},
      {num(-0.0), R"({"kind":"number","value":-0.0})"},
      {num(1e16), R"({"kind":"number","value":1e+16})"},
      {num(1e15), R"({"kind":"number","value":1000000000000000.0})"},
      {num(1.5e-7), R"({"kind":"number","value":1.5e-7})"},
      {num(0.00001), R"({"kind":"number","value":0.00001})"},
      {num(std::nan("")), R"({"kind":"number","value":null})"},
      {num(inf), R"({"kind":"number","value":null})"},
      {num(-inf), R"({"kind":"number","value":null})"},
      {value::Date{1700000000000, 1700000360000, true},
       R"({"kind":"date","start":1700000000000,"end":1700000360000,"includeTime":true})"},
      {value::Date{-86400000, std::nullopt, false}, R"({"kind":"date","start":-86400000,"includeTime":false})"},
      {text("plain"), R"({"kind":"text","value":"plain"})"},
      {text("\"\\\b\t\n\f\r\x01\x7f é/"), R"({"kind":"text","value":"\"\\\b\t\n\f\r\u0001)"
                                            "\x7f"
                                            R"( é/"})"},
      {text("ab", {{"a", bold_red, "https://example.com/a"}, {"b", std::nullopt, std::nullopt}}),
       R"({"kind":"text","value":"ab","spans":[{"text":"a","style":{"bold":true,"color":"red"},)"
       R"("href":"https://example.com/a"},{"text":"b"}]})"},
      {list({}), R"({"kind":"list","items":[]})"},
      {list({list({list({num(1)})}), value::Boolean{false}}),
       R"({"kind":"list","items":[{"kind":"list","items":[{"kind":"list","items":[{"kind":"number","value":1.0}]}]},)"
       R"({"kind":"boolean","value":false}]})"},
  };
  for (const auto& c : cases) {
    // The text comparison is the one that sees the sign of -0.0, since 0.0 and -0.0 compare equal
    // as numbers.
    EXPECT_EQ(to_json_text(c.value), c.json);
    // The tree carries the same keys and values as the text.
    EXPECT_EQ(to_json_value(c.value), json::parse(c.json).value()) << c.json;
    // The limit is set to the exact size, so this also shows that the limit is inclusive: output
    // that fills it completely is still accepted.
    auto measured = measure_json(c.value, c.json.size());
    // Must be fatal, because the next line dereferences the result.
    ASSERT_TRUE(measured) << c.json;
    EXPECT_EQ(*measured, c.json.size());
  }
}

TEST(FormulaValueJson, ReaderMessages) {
  expect_reads<FormulaValue>({
      {R"({"kind":"Text","value":"a"})",
       "unknown variant `Text`, expected one of `empty`, `boolean`, `number`, `text`, `date`, `list`",
       "unknown variant `Text`, expected one of `empty`, `boolean`, `number`, `text`, `date`, `list` at line 1 "
       "column 14"},
      {R"({"kind":"date","start":1.0,"includeTime":true})", "invalid type: floating point `1.0`, expected i64",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 46"},
      {R"({"kind":"date","start":2e3,"includeTime":true})", "invalid type: floating point `2000.0`, expected i64",
       "invalid type: floating point `2000.0`, expected i64 at line 1 column 46"},
      {R"({"kind":"date","start":9223372036854775808,"includeTime":true})",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 62"},
      {R"({"kind":"date","start":1})", "missing field `includeTime`", "missing field `includeTime` at line 1 column 25"},
      {R"({"kind":"date","includeTime":true})", "missing field `start`", "missing field `start` at line 1 column 34"},
      {R"({"value":true})", "missing field `kind`", "missing field `kind` at line 1 column 14"},
      {R"({"kind":"boolean","value":1})", "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean at line 1 column 28"},
      {R"({"kind":"text","value":"a","spans":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 40"},
      {R"({"kind":"list"})", "missing field `items`", "missing field `items` at line 1 column 15"},
      {R"({"kind":"list","items":{}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 26"},
      {R"("text")", R"(invalid type: string "text", expected internally tagged enum FormulaValue)",
       R"(invalid type: string "text", expected internally tagged enum FormulaValue at line 1 column 6)"},
      // No positional form.
      {R"(["boolean",true])", "invalid type: sequence, expected internally tagged enum FormulaValue",
       "invalid type: sequence, expected internally tagged enum FormulaValue at line 1 column 1"},
      {R"({"kind":"text","value":"a","spans":[{"text":"x","style":{"color":"grey"}}]})",
       "unknown variant `grey`, expected one of `default`, `gray`, `brown`, `orange`, `yellow`, `green`, `blue`, "
       "`purple`, `pink`, `red`",
       "unknown variant `grey`, expected one of `default`, `gray`, `brown`, `orange`, `yellow`, `green`, `blue`, "
       "`purple`, `pink`, `red` at line 1 column 75"},
      // A repeated key is refused in text, at every level; a parsed tree has kept the later one.
      {R"({"kind":"number","value":1,"value":2})", "ok", "duplicate field `value` at line 1 column 37"},
      {R"({"kind":"list","items":[{"kind":"number","value":1,"value":2}]})", "ok",
       "duplicate field `value` at line 1 column 63"},
      {R"({"kind":"list","items":[{"kind":"empty","kind":"empty"}]})", "ok",
       "duplicate field `kind` at line 1 column 57"},
  });
}

TEST(FormulaValueJson, AbsentAndUnknownMembers) {
  // Unknown members are skipped, nulls read as absent, and the fixed order is written back.
  expect_written_back<FormulaValue>(R"({"includeTime":false,"end":null,"start":5,"note":{"x":[1]},"kind":"date"})",
                                    R"({"kind":"date","start":5,"includeTime":false})");
  expect_written_back<FormulaValue>(R"({"value":true,"kind":"boolean"})", R"({"kind":"boolean","value":true})");
  // The empty kind has no members, so "value" counts as unknown here and is skipped.
  expect_written_back<FormulaValue>(R"({"kind":"empty","value":5})", R"({"kind":"empty"})");
  // An integer is accepted for a number, though a floating point literal is not accepted for a
  // date.
  expect_written_back<FormulaValue>(R"({"kind":"number","value":5})", R"({"kind":"number","value":5.0})");
  // An empty "spans" array and a missing one are the same value, so the key disappears on writing.
  // A null there is refused, as ReaderMessages shows, unlike a null date end.
  expect_written_back<FormulaValue>(R"({"kind":"text","value":"a","spans":[]})", R"({"kind":"text","value":"a"})");
  // Inside a span, null does stand for absent, for both "href" and "style".
  expect_written_back<FormulaValue>(
      R"({"kind":"text","value":"a","spans":[{"href":null,"text":"a","style":null,"shadow":1}]})",
      R"({"kind":"text","value":"a","spans":[{"text":"a"}]})");
  expect_written_back<FormulaValue>(R"({"kind":"list","items":[{"kind":"list","items":[{"kind":"list","items":[]}]}]})",
                                    R"({"kind":"list","items":[{"kind":"list","items":[{"kind":"list","items":[]}]}]})");
}

// Equality compares kind first and then contents, so the number 1, the text "1" and a date
// starting at 1 are all different. Numbers follow floating point rules: 0.0 equals -0.0, and NaN
// does not equal itself, so a value holding NaN cannot be found again by comparing.
TEST(FormulaValueEquality, StructuralWithStylesAndLinks) {
  FormulaValue plain = text("ab");
  // One unstyled run over the whole text looks the same as plain text but is not equal to it,
  // because the span lists have different lengths.
  FormulaValue one_run = text("ab", {{"ab", std::nullopt, std::nullopt}});
  struct Case {
    FormulaValue a, b;
    bool equal;
  };
  std::vector<Case> cases = {
      {plain, text("ab"), true},
      {plain, one_run, false},
      {num(0.0), num(-0.0), true},
      {num(std::nan("")), num(std::nan("")), false},
      {num(1), text("1"), false},
      {num(1), value::Date{1, std::nullopt, false}, false},
      {value::Date{1, 2, true}, value::Date{1, 2, true}, true},
      {value::Date{1, 2, true}, value::Date{1, std::nullopt, true}, false},
      {value::Date{1, std::nullopt, true}, value::Date{1, std::nullopt, false}, false},
      {list({num(1), num(2)}), list({num(1), num(3)}), false},
      {list({num(1), list({})}), list({num(1), list({})}), true},
      {list({num(1)}), list({num(1), num(1)}), false},
      {value::Empty{}, value::Empty{}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index is printed because the failing values are not named; it counts from 0 in the order
    // of the table.
    EXPECT_EQ(formula_values_eq(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
  }
}

}  // namespace
}  // namespace quorex::formula
