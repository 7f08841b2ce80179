/*
 * Checks the reader that turns a list of key and value pairs into a stored view state. Known keys
 * fill typed fields, unknown ones are kept in `extra`, and a wrong kind of value returns an error.
 * Pairs are passed as a list and not as an object so that order and repeated keys survive.
 */
#include <gtest/gtest.h>

#include "workspace/model/view_state.h"

namespace quorex::workspace {
namespace {

using Entries = std::vector<std::pair<std::string, json::Value>>;

Entries entries(std::string_view text) {
  // Document order, as the document's reader collects them.
  Entries out;
  // The ordered variant keeps keys as written; the default nlohmann object would sort them.
  auto tree = nlohmann::ordered_json::parse(text);
  // Writing each value out and parsing it again converts from the ordered tree type to
  // json::Value.
  for (auto it = tree.begin(); it != tree.end(); ++it) out.emplace_back(it.key(), json::Value::parse(it.value().dump()));
  return out;
}

TEST(StoredViewState, LooserKindsAndKeptExtraKeys) {
  // Sort criteria may be an object here, and column entries may be a number or a string: their
  // content is kept without checking its shape.
  auto state = read_view_state_presentation(entries(
      R"({"sortCriteria":{"not":"checked"},"columnConfig":[1,"x"],"itemSize":120,"future":{"a":1},)"
      R"("calendarAnchorDate":-86400000,"compactRows":true})"));
  ASSERT_TRUE(state) << state.error().display();
  EXPECT_FALSE(state->viewMode);
  EXPECT_EQ(state->sortCriteria, *json::parse(R"({"not":"checked"})"));
  EXPECT_EQ(state->columnConfig.size(), 2u);
  EXPECT_EQ(state->itemSize, 120.0);
  EXPECT_EQ(state->calendarAnchorDate, -86400000);
  EXPECT_TRUE(state->compactRows);
  ASSERT_EQ(state->extra.size(), 1u);
  EXPECT_EQ(state->extra.at("future"), *json::parse(R"({"a":1})"));

  // A repeated view key can only come from the document's text, read in order.
  Entries twice = {{"sortBy", "a"}, {"later", 1}, {"later", 2}, {"sortBy", "b"}};
  auto repeated = read_view_state_presentation(twice);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().display(), "duplicate field `sortBy`");
  // Without the second `sortBy` the list reads. A repeated unknown key is no error, and the later
  // value, 2, wins.
  twice.pop_back();
  EXPECT_EQ(read_view_state_presentation(twice)->extra.at("later"), 2);

  struct Case {
    std::string text;
    std::string message;
  };
  // An absent key is fine, but null is not accepted for these lists and flags. The value
  // 9223372036854775808 is one above the signed 64-bit maximum.
  std::vector<Case> cases = {
      {R"({"columnConfig":null})", "invalid type: null, expected a sequence"},
      {R"({"compactRows":null})", "invalid type: null, expected a boolean"},
      {R"({"calendarAnchorDate":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"calendarAnchorDate":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"collapsedGroups":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"viewMode":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = read_view_state_presentation(entries(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().display(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace quorex::workspace
