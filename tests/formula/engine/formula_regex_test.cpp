// Patterns: the translation to RE2, what evaluates, what is refused, the cache and its
// charges, and the empty-match rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "formula/engine/formula_regex.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

struct MatchCase {
  std::string pattern;
  std::string subject;
  bool matches;
};

TEST(FormulaRegex, TranslatedConstructsMatchAsTheFormulaSyntaxMeans) {
  const MatchCase cases[] = {
      {R"(\d+)", "٣٤", true},                       // Unicode decimal digits
      {R"(^\d$)", "²", false},                      // a superscript is no decimal digit
      {R"(^\w+$)", "naïve_été", true},              // letters, marks, connector punctuation
      {R"(^\w$)", "-", false},
      {R"(^\W$)", "-", true},
      {R"(^\s$)", "\u00a0", true},                  // White_Space, beyond ASCII
      {R"(^\s$)", "\u2003", true},
      {R"(^\S$)", "\u2003", false},
      {R"(^\D$)", "٣", false},
      {R"((?<year>\d{4}))", "in 2024", true},
      {R"(\u{1F600})", "😀", true},
      {R"(^[\w--\d]+$)", "abc", true},              // difference
      {R"(^[\w--\d]+$)", "ab1", false},
      {R"(^[[a-z]&&[^aeiou]]+$)", "bcd", true},     // nested classes with intersection
      {R"(^[[a-z]&&[^aeiou]]+$)", "bad", false},
      {R"(^[[a-c]~~[b-d]]+$)", "ad", true},         // symmetric difference
      {R"(^[[a-c]~~[b-d]]+$)", "b", false},
      {R"(^[[:alpha:]]+$)", "abc", true},
      {R"(^[[:alpha:]]+$)", "é", false},            // ASCII classes stay ASCII
      {R"(^[\p{Greek}\d]+$)", "αβ3", true},
      {R"((?x) a b \# c  # comment)", "ab#c", true},
      {R"((?x: a b ) c)", "ab c", true},          // x ends with its group
      {R"((?i)abc)", "ABC", true},
      {R"((?i)ß)", "ẞ", true},                      // simple case folding
      {R"((?i)ß)", "SS", false},
      {R"((?i-x)a)", "A", true},
      {R"(^[^a]$)", "A", true},
      {R"((?i)^[^a]$)", "A", false},
      {R"(a.c)", "a\nc", false},
      {R"((?s)a.c)", "a\nc", true},
      {R"(\bfoo\b)", "a foo b", true},
      {R"(\Bfoo)", "afoo", true},
      {R"((?m)^b$)", "a\nb", true},
  };
  for (const auto& c : cases) {
    FormulaConstructionBudget budget;
    FormulaRegexCache cache;
    auto re = compile_formula_regex(c.pattern, budget, cache);
    ASSERT_TRUE(re) << c.pattern << ": " << re.error().message << " / " << translate_formula_regex(c.pattern).value_or("");
    EXPECT_EQ(formula_regex_is_match(**re, c.subject).value(), c.matches) << c.pattern << " on " << c.subject;
  }
}

TEST(FormulaRegex, WordBoundariesAndCrlfLineEndsMatchAsMeant) {
  const MatchCase cases[] = {
      {R"(\bété\b)", "un été chaud", true},         // Unicode letters are word characters
      {R"(\bt\b)", "été", false},                   // no boundary inside a word with accents
      {R"(^\w+\b)", "straße!", true},
      {R"(a\b)", "aß", false},
      {R"(\b東京\b)", "在東京", false},              // CJK letters are word characters
      {R"(\b東京\b)", "在 東京。", true},
      {R"(\b1\b)", "x1", false},                     // digits and underscore too
      {R"(\b1\b)", "-1-", true},
      {R"(a\b_)", "a_", false},
      {R"(\Bé)", "cé", true},
      {R"(\Bé)", " é", false},
      {R"(^\B$)", "", true},
      {R"(\b)", "", false},
      {R"(\b\d)", "٣", true},                        // a Unicode digit starts a word
      {R"((?i)\bÉTÉ\b)", "un été", true},
      {R"((?i)\bß\b)", "SS", false},                 // still simple case folding
      {R"((?i)^[^a]\b)", "A", false},
      {R"((?mR)^b$)", "a\r\nb", true},
      {R"((?mR)a$)", "a\r\nb", true},
      {R"((?mR)^\n)", "a\r\nb", false},              // never between \r and \n
      {R"((?mR)\r$)", "a\r\nb", false},
      {R"((?mR)^b)", "a\rb", true},                   // a lone \r ends a line
      {R"((?m)^b)", "a\rb", false},                   // without R it does not
      {R"((?m)a$)", "a\r\nb", false},
      {R"((?R)a.b)", "a\rb", false},                  // the dot takes neither \r nor \n
      {R"((?R)a.b)", "a\nb", false},
      {R"((?R)a.b)", "a\u2028b", true},
      {R"(a.b)", "a\rb", true},
      {R"((?Rs)a.b)", "a\rb", true},
      {R"((?R:a.)b)", "a\rb", false},
      {R"((?R:a).b)", "a\rb", true},                  // R ends with its group
      {R"((?R-R)a.b)", "a\rb", true},
      {R"((?R)^a$)", "a\r\n", false},                // without m the anchors are the text's ends
      {R"((?R)\Aa\z)", "a", true},
      {R"((?RU)^a+)", "aaa", true},
      {R"((?R)a{2}\})", "aa}", true},
      {R"((?R)a{,2})", "a{,2}", true},                 // a brace that is no repetition is literal
      {R"((?Rx) a \  b # comment)", "a b", true},
  };
  for (const auto& c : cases) {
    FormulaConstructionBudget budget;
    FormulaRegexCache cache;
    auto re = compile_formula_regex(c.pattern, budget, cache);
    ASSERT_TRUE(re) << c.pattern << ": " << re.error().message << " / "
                    << translate_formula_regex_for_icu(c.pattern).value_or("");
    EXPECT_EQ(formula_regex_is_match(**re, c.subject).value(), c.matches)
        << c.pattern << " on " << c.subject << " / " << translate_formula_regex_for_icu(c.pattern).value_or("");
  }
}

TEST(FormulaRegex, IcuMatchesKeepByteOffsetsGroupsAndGreed) {
  EXPECT_EQ(eval(R"(match("été à Zürich", "\\b\\w+\\b"))"), eval(R"(["été", "à", "Zürich"])"));
  EXPECT_EQ(eval(R"(replaceAll("ça va, ça", "\\b(?<w>ça)\\b", "[${w}$1]"))"), eval(R"("[çaça] va, [çaça]")"));
  EXPECT_EQ(eval(R"(replace("x東京y", "(東)(z)?\\B", "<$1$2>"))"), eval(R"("x<東>京y")"));
  EXPECT_EQ(eval("match(\"a\r\nbb\rc\", \"(?mR)^\\\\w+$\")"), eval(R"(["a", "bb", "c"])"));
  EXPECT_EQ(eval(R"(match("aaa", "(?RU)a+"))"), eval(R"(["a", "a", "a"])"));
  EXPECT_EQ(eval(R"(match("aaa", "(?RU)a+?"))"), eval(R"(["aaa"])"));
  EXPECT_EQ(eval(R"x(match("éé", "(?R)"))x"), eval(R"(["", "", ""])"));  // empty matches step by a character
}

TEST(FormulaRegex, RunawayIcuMatchEndsWithTheEngineError) {
  std::string text(40, 'a');
  auto r = eval(R"(test(")" + text + R"(!", "^(\\w|\\w\\w)*\\b$"))");
  // ICU's step limit or, on a starved CPU, the wall-clock deadline ends it first.
  const std::string stopped = "formula-regex: Invalid or too complex regular expression: matching stopped at its limits ";
  EXPECT_THAT(r, ::testing::AnyOf(stopped + "(U_REGEX_TIME_OUT)", stopped + "(U_REGEX_STOPPED_BY_CALLER)"));
}

TEST(FormulaRegex, UnsupportedConstructsAreRefusedWithTheEngineDescription) {
  const char* refused[] = {"(", "(a)\\1", "(a)\\1\\b", "a(?=b)", "(?R)a(?=b)", "(?<=a)b", "\\b(?<!a)b", "[a", "\\p{NoSuchClass}", "a{2,1}"};
  for (const char* pattern : refused) {
    auto r = eval(std::string("test(\"a\", \"") + json_escape(pattern) + "\")");
    EXPECT_TRUE(r.starts_with("formula-regex: Invalid or too complex regular expression: ")) << pattern << " → " << r;
  }
}

TEST(FormulaRegex, PatternLengthAndNestingLimits) {
  std::string fits(2048, 'a');
  EXPECT_EQ(eval("test(\"a\", \"" + fits + "\")"), boolean(false));
  EXPECT_EQ(eval("test(\"a\", \"" + fits + "a\")"),
            "formula-regex-limit: Regular expression exceeds the 2048 byte limit");
  std::string nested_250 = std::string(250, '(') + "a" + std::string(250, ')');
  std::string nested_251 = std::string(251, '(') + "a" + std::string(251, ')');
  EXPECT_EQ(eval("test(\"a\", \"" + nested_250 + "\")"), boolean(true));
  EXPECT_TRUE(eval("test(\"a\", \"" + nested_251 + "\")").starts_with("formula-regex: "));
  // A program past RE2's memory bound is refused, not built.
  EXPECT_TRUE(eval(R"x(test("a", "((((a{100}){100}){100}){100})"))x").starts_with("formula-regex: "));
}

TEST(FormulaRegex, CacheCompilesOncePerEvaluationAndEightPatternsExhaustTheBudget) {
  Evaluation e;
  ASSERT_EQ(describe(e.run(R"(map([1, 2, 3], test(format(current), "\\d")))")).find("error"), std::string::npos);
  std::uint64_t once = e.budget.used;
  Evaluation two;
  two.run(R"(map([1, 2, 3], test(format(current), "\\d")) + test("x", "\\d"))");
  EXPECT_LT(two.budget.used - once, 524288u);  // the second use is not charged again

  auto patterns = [](int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += std::string(i ? ", " : "") + "test(\"a\", \"a" + std::to_string(i) + "\")";
    return out + "]";
  };
  EXPECT_FALSE(eval(patterns(7)).starts_with("formula-"));
  EXPECT_EQ(eval(patterns(8)), "formula-memory-limit: Formula exceeded the 4194304 byte construction memory limit");
}

TEST(FormulaRegex, ReplacementBoundFollowsTheEstimate) {
  FormulaConstructionBudget budget;
  FormulaRegexCache cache;
  const FormulaRegex& word = **compile_formula_regex("(\\w)", budget, cache);
  std::string letters(1000, 'a');
  EXPECT_EQ(estimate_regex_replacement_length(word, letters, "[$1]", false).value(), 4999u);
  EXPECT_EQ(estimate_regex_replacement_length(word, letters, "[$1]", true).error().code, "formula-text-limit");
  EXPECT_EQ(estimate_regex_replacement_length(word, letters, "[ab]", true).value(), 4000u);
  EXPECT_EQ(estimate_regex_replacement_length(word, letters, "", true).value(), 0u);
  const FormulaRegex& none = **compile_formula_regex("z", budget, cache);
  EXPECT_EQ(estimate_regex_replacement_length(none, letters, "$1$1$1", true).value(), 1000u);
}

}  // namespace
}  // namespace quorex::formula
