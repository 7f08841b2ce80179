/*
 * Pins the JSON form and the equality of rich text spans. Spans built in memory are written as
 * text and as a tree, one span is read with its keys shuffled and written back, and bad input is
 * read for its exact error wording. The last test compares lists of spans in memory, with no JSON
 * involved. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "formula/rich_text.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

TEST(RichTextJson, SpansAndStylesWriteOnlyWhatIsSet) {
  struct Golden {
    FormulaRichTextSpan span;
    std::string json;
  };
  // The two colours differ on purpose: a writer that swapped color and background would fail the
  // golden text.
  FormulaRichTextStyle all{true, true, true, true, true, FormulaRichTextColor::default_, FormulaRichTextColor::pink};
  // A style that is present with nothing set still writes "style":{}, while an absent style writes
  // no key at all. Inside a style, a flag appears when it is true and a colour when it has a
  // value.
  std::vector<Golden> cases = {
      {{"a", std::nullopt, std::nullopt}, R"({"text":"a"})"},
      {{"a", FormulaRichTextStyle{}, std::nullopt}, R"({"text":"a","style":{}})"},
      {{"a", all, "quorex://x"},
       R"({"text":"a","style":{"bold":true,"italic":true,"underline":true,"strikethrough":true,"code":true,)"
       R"("color":"default","background":"pink"},"href":"quorex://x"})"},
      {{"a", FormulaRichTextStyle{.color = std::nullopt, .background = FormulaRichTextColor::gray}, std::nullopt},
       R"({"text":"a","style":{"background":"gray"}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_json_text(c.span), c.json);
    EXPECT_EQ(to_json_value(c.span), json::parse(c.json).value());
  }
  // Members in the order text, style, href whatever the order read; {"bold":false} is a style.
  expect_written_back<FormulaRichTextSpan>(R"({"href":"https://a","style":{"bold":false},"text":"t"})",
                                           R"({"text":"t","style":{},"href":"https://a"})");
}

// A row holds the input, the result of reading it from a parsed tree, and the result of reading it
// as text, which adds a position. In {"text":1} the number is the ninth character, hence column 9.
// A missing field is known only at the closing brace, so {"style":{}} reports column 12. A
// repeated key is refused once its name is read, before its value.
TEST(RichTextJson, ReaderMessages) {
  expect_reads<FormulaRichTextSpan>({
      {R"({"style":{}})", "missing field `text`", "missing field `text` at line 1 column 12"},
      {R"({"text":1})", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"text":"a","href":false})", "invalid type: boolean `false`, expected a string",
       "invalid type: boolean `false`, expected a string at line 1 column 24"},
      {R"(["a",null,null])", "invalid type: sequence, expected struct FormulaRichTextSpan",
       "invalid type: sequence, expected struct FormulaRichTextSpan at line 1 column 1"},
      {R"({"text":"a","style":[]})", "invalid type: sequence, expected struct FormulaRichTextStyle",
       "invalid type: sequence, expected struct FormulaRichTextStyle at line 1 column 22"},
      {R"({"text":"a","style":{"bold":null}})", "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean at line 1 column 32"},
      {R"({"text":"a","style":{"color":"Red"}})",
       "unknown variant `Red`, expected one of `default`, `gray`, `brown`, `orange`, `yellow`, `green`, `blue`, "
       "`purple`, `pink`, `red`",
       "unknown variant `Red`, expected one of `default`, `gray`, `brown`, `orange`, `yellow`, `green`, `blue`, "
       "`purple`, `pink`, `red` at line 1 column 34"},
      {R"({"text":"a","style":{"color":null,"shadow":[1],"code":true}})", "ok"},
      {R"({"text":"a","text":"b"})", "ok", "duplicate field `text` at line 1 column 18"},
  });
}

TEST(RichTextEquality, StylesAndLinksCount) {
  FormulaRichTextSpan plain{"a", std::nullopt, std::nullopt};
  FormulaRichTextSpan linked{"a", std::nullopt, "https://a"};
  FormulaRichTextSpan red_on_gray{"a", FormulaRichTextStyle{.color = FormulaRichTextColor::red,
                                                            .background = FormulaRichTextColor::gray},
                                  std::nullopt};
  FormulaRichTextSpan red_on_blue = red_on_gray;
  // The copy has a style, so the optional can be dereferenced here. Only the background now
  // differs, which makes the comparison depend on that field alone.
  red_on_blue.style->background = FormulaRichTextColor::blue;
  FormulaRichTextSpan unset_style{"a", FormulaRichTextStyle{}, std::nullopt};

  EXPECT_TRUE(rich_text_spans_equal({plain, linked}, {plain, linked}));
  EXPECT_FALSE(rich_text_spans_equal({plain}, {linked}));
  EXPECT_FALSE(rich_text_spans_equal({red_on_gray}, {red_on_blue}));
  // Absent and present-but-unset styles are unequal, just as they are written differently.
  EXPECT_FALSE(rich_text_spans_equal({plain}, {unset_style}));
  EXPECT_FALSE(rich_text_spans_equal({plain}, {plain, plain}));
}

}  // namespace
}  // namespace quorex::formula
