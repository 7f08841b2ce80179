/*
 * Runs the list orderings over small labelled inputs and checks both the text order and what
 * happens to ties. Each input string is paired with its starting index, so an expected entry such
 * as "a.txt#1" shows which of several equal texts came first. One table drives the three
 * comparison functions through a shared helper. A second test holds the two dedicated sorts to the
 * result of the general stable sort under the matching comparison, and the last calls the folding
 * comparison directly on Greek words.
 */
#include "folder_store/workspace_access/result_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::folder_store {
namespace {

struct Item {
  std::string text;
  int order;  // where it was produced
};

// Returns each text with its input index appended, so {"b.txt", "a.txt"} comes back as "a.txt#1",
// "b.txt#0".
std::vector<std::string> sorted(std::vector<std::string> texts, bool (*less)(std::string_view, std::string_view)) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < texts.size(); ++i) items.push_back({texts[i], static_cast<int>(i)});
  stable_sort_by_text(items, [](const Item& item) -> std::string_view { return item.text; }, less);
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back(item.text + "#" + std::to_string(item.order));
  return out;
}

TEST(ResultOrder, EachListHasItsOwnOrder) {
  using Less = bool (*)(std::string_view, std::string_view);
  struct Case {
    const char* name;
    Less less;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  const std::string upper_umlaut = "\xC3\x84.txt";  // Ä
  const std::string lower_umlaut = "\xC3\xA4.txt";  // ä
  // The browser and search rows share one input to show the tie rule. Folding makes a.txt and
  // A.txt equal; the exact order then falls back to bytes and puts A (0x41) before a (0x61), while
  // the search order keeps them as they arrived, #1 before #2. In the unsigned row the lead byte
  // 0xC3 is 195 and follows z at 122; read as a signed char it would be negative and sort first.
  const Case cases[] = {
      {"browser", folded_exact_order_less, {"b.txt", "a.txt", "A.txt"}, {"A.txt#2", "a.txt#1", "b.txt#0"}},
      {"search", folded_order_less, {"b.txt", "a.txt", "A.txt"}, {"a.txt#1", "A.txt#2", "b.txt#0"}},
      {"backlinks", byte_order_less, {"a.md", "B.md", "a.md"}, {"B.md#1", "a.md#0", "a.md#2"}},
      {"search, non-ASCII case", folded_order_less, {lower_umlaut, upper_umlaut}, {lower_umlaut + "#0", upper_umlaut + "#1"}},
      {"browser, non-ASCII case", folded_exact_order_less, {lower_umlaut, upper_umlaut},
       {upper_umlaut + "#1", lower_umlaut + "#0"}},
      {"folded prefix", folded_order_less, {"b", "Ab", "a"}, {"a#2", "Ab#1", "b#0"}},
      {"exact prefix", folded_exact_order_less, {"b", "Ab", "a"}, {"a#2", "Ab#1", "b#0"}},
      {"bytes are unsigned", byte_order_less, {"\xC3\xA9", "z", ""}, {"#2", "z#1", "\xC3\xA9#0"}},
      {"empty", folded_order_less, {}, {}},
      {"one", byte_order_less, {"x"}, {"x#0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(c.input, c.less), c.expected) << c.name;
}

TEST(ResultOrder, FilesAndHitsSortAsTheirComparisonsDo) {
  // The sorts fold each path once; their orders are the comparisons', stable for equal paths.
  const std::vector<std::string> paths = {"/w/b.txt", "/w/A.txt", "/w/a.txt", "/v/\xC3\xA4.txt", "/v/\xC3\x84.txt",
                                          "/w/a.txt", "/W/z", "/w/Ab", "/w/ab", "/w/a", ""};
  using Less = bool (*)(std::string_view, std::string_view);
  using Sort = void (*)(std::vector<Item>&);
  // Static storage lets the lambdas below use this without capturing it, which they need in order
  // to convert to plain function pointers.
  static constexpr auto text = [](const Item& item) -> std::string_view { return item.text; };
  const std::pair<Less, Sort> sorts[] = {
      {folded_exact_order_less, [](std::vector<Item>& items) { sort_browser_files(items, text); }},
      {folded_order_less, [](std::vector<Item>& items) { sort_search_hits(items, text); }},
  };
  for (const auto& [less, sort] : sorts) {
    std::vector<Item> files;
    for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], static_cast<int>(i)});
    // Copied before either sort runs, so both start from the same input order.
    std::vector<Item> expected = files;
    stable_sort_by_text(expected, text, less);
    sort(files);
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i].text, expected[i].text) << i;
      // Equal texts can only be told apart by index: /w/a.txt stands at 2 and 5, and must still
      // come out in that order.
      EXPECT_EQ(files[i].order, expected[i].order) << i;
    }
  }
}

TEST(ResultOrder, CapitalSigmaFoldsByItsPlaceInTheWord) {
  // A word-final capital sigma folds to the final small sigma (U+03C2), which sorts before the
  // ordinary one (U+03C3); inside a word it folds to the ordinary one.
  EXPECT_TRUE(folded_order_less("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"));
  // The capital word folds to exactly the left side, final sigma included, so neither is smaller
  // and the strict comparison is false.
  EXPECT_FALSE(folded_order_less("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"));
  // False in both directions means the two words are equal once folded.
  EXPECT_FALSE(folded_order_less("\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"));
  EXPECT_FALSE(folded_order_less("\xCF\x83\xCE\xB1", "\xCE\xA3\xCE\x91"));
}

}  // namespace
}  // namespace quorex::folder_store
