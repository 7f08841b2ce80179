/*
 * Pins how search requests are read from JSON and how results are written. Reads are checked both
 * from text and from an already parsed tree, because the same input can fail with different
 * messages: text errors carry a line and column, tree errors do not. Wording and positions are
 * compared exactly, so a change to defaults, field order or the sample keys shows up here.
 */
#include "services/search/search_records.h"

#include <gtest/gtest.h>

#include "support/record_reads.h"

namespace quorex::search {
namespace {

using testing::expect_reads;

// The required keys except maxResults, without outer braces so that tests can append more. Its 191
// characters enter the columns expected below: with the opening brace 192, plus 14 for
// ,"maxResults": and 2 for -1, gives column 208. Changing this text moves those columns.
const std::string kDefault =
    R"("text":"","target":"filename","mode":"simple","caseSensitive":false,)"
    R"("scope":{"kind":"pane","path":"/tmp","recursive":false},"includeHidden":false,"includeSystem":false,)"
    R"("respectGitignore":true)";

std::string query(const std::string& keys) { return "{" + keys + "}"; }

TEST(SearchQueryReader, DefaultsAndRefusals) {
  // The unknown key extra is ignored, and the absent date and filter keys take the defaults
  // checked below.
  auto read = json::from_text<SearchQuery>(query(kDefault + R"(,"maxResults":1000,"extra":1)"));
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->dateField, DateField::Modified);
  EXPECT_FALSE(read->dateFromMs);
  EXPECT_FALSE(read->dateToMs);
  EXPECT_EQ(read->maxResults.value, 1000u);
  EXPECT_TRUE(read->filterGroup.children.empty());
  EXPECT_EQ(read->filterGroup.logic, workspace::search_filter::FilterLogic::And);

  // In a row with two messages the tree's comes first, then the text's. For the repeated mode the
  // tree holds just the later value, while the text reader stops at the second key. An array is
  // read by position, counted from 0: elements 8 to 10 may be missing, so eight elements fail at
  // 11, maxResults, and twelve are enough. A date may be null, but filterGroup may only be absent.
  // 9223372036854775808 is 2^63, one above the largest i64.
  expect_reads<SearchQuery>({
      {query(kDefault), "missing field `maxResults`", "missing field `maxResults` at line 1 column 193"},
      {R"({"target":"filename"})", "missing field `text`", "missing field `text` at line 1 column 21"},
      {query(kDefault + R"(,"maxResults":0)"), "ok"},
      {query(kDefault + R"(,"maxResults":-1)"), "invalid value: integer `-1`, expected usize",
       "invalid value: integer `-1`, expected usize at line 1 column 208"},
      {query(kDefault + R"(,"maxResults":1000.0)"), "invalid type: floating point `1000.0`, expected usize",
       "invalid type: floating point `1000.0`, expected usize at line 1 column 212"},
      {query(kDefault + R"(,"maxResults":1,"dateFromMs":null,"dateToMs":-5)"), "ok"},
      {query(kDefault + R"(,"maxResults":1,"dateFromMs":9223372036854775808)"),
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 240"},
      {query(kDefault + R"(,"maxResults":1,"mode":"Regex")"),
       "unknown variant `Regex`, expected one of `simple`, `glob`, `regex`",
       "duplicate field `mode` at line 1 column 214"},
      {query(kDefault + R"(,"maxResults":1,"filterGroup":null)"), "invalid type: null, expected struct FilterGroup",
       "invalid type: null, expected struct FilterGroup at line 1 column 226"},
      {query(R"("maxResults":-1)"), "invalid value: integer `-1`, expected usize",
       "invalid value: integer `-1`, expected usize at line 1 column 16"},
      {R"("x")", "invalid type: string \"x\", expected struct SearchQuery",
       "invalid type: string \"x\", expected struct SearchQuery at line 1 column 3"},
      {R"(["", "filename", "simple", false, {"kind":"home"}, false, false, true])",
       "invalid length 11, expected struct SearchQuery with 13 elements",
       "invalid length 11, expected struct SearchQuery with 13 elements at line 1 column 70"},
      {R"(["", "filename", "simple", false, {"kind":"home"}, false, false, true, "modified", null, null, 5])", "ok"},
  });
  // Command arguments arrive as parsed trees: the lower key's error comes first.
  using testing::tree_result;
  EXPECT_EQ(tree_result<SearchQuery>(query(kDefault + R"(,"maxResults":1,"dateField":null)")),
            "invalid type: null, expected string or map");
  // The key caseSensitive sorts before target, so its error wins although target stands first in
  // the text. The missing fields are not what gets reported.
  EXPECT_EQ(tree_result<SearchQuery>(query(R"("text":"","target":1,"caseSensitive":"no")")),
            "invalid type: string \"no\", expected a boolean");
}

TEST(SearchScopeReader, Variants) {
  using workspace::search_filter::SearchScope;
  // Of the kinds shown, home does without a path and pane does not. The missing path is noticed at
  // the closing brace, column 32, the unknown kind right after its value, column 15.
  expect_reads<SearchScope>({
      {R"({"kind":"home"})", "ok"},
      {R"({"kind":"path","path":"/a","recursive":true})", "ok"},
      {R"({"kind":"pane","recursive":true})", "missing field `path`", "missing field `path` at line 1 column 32"},
      {R"({"kind":"drive"})", "unknown variant `drive`, expected one of `pane`, `home`, `path`",
       "unknown variant `drive`, expected one of `pane`, `home`, `path` at line 1 column 15"},
  });
}

TEST(SearchFilesResultWriter, NameHitHasNoPreviewKey) {
  SearchFilesResult result;
  SearchHit named;
  named.entry.name = "a";
  named.entry.path = "/a";
  // Copied before a preview is set, so the two hits differ in that alone.
  SearchHit content = named;
  content.preview = SearchMatchPreview{3, "abc"};
  result.files = {named, content};
  result.totalMatches = 2;
  const std::string text = *json::to_json(result);
  EXPECT_EQ(text.find("\"preview\":null"), std::string::npos);
  // The second closing brace ends the hit itself, so preview has to be its last key.
  EXPECT_NE(text.find(R"("preview":{"line":3,"text":"abc"}})"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"(],"totalMatches":2,"truncated":false})"));
}

}  // namespace
}  // namespace quorex::search
