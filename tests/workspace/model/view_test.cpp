/*
 * Checks saved views, their parts and the workspace schema in both directions. Refusals are tested
 * through the tree reader, which visits object keys in byte order, so the first error reported
 * depends on key names and not on their place in the input. Written forms are tested by reading a
 * text and comparing what is written back, which shows the defaults that are left out, the unknown
 * keys that are dropped and older shapes that are converted. Objects and positional arrays follow
 * different rules on missing fields.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/view.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// Pairs an input with "ok" or the full message expected for it.
struct TreeCase {
  std::string text;
  std::string result;
};

// The type must be named at the call, since the cases do not reveal it; the input text is printed
// with a failure.
template <class T>
void expect_tree_reads(const std::vector<TreeCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(tree_result<T>(c.text), c.result) << c.text;
}

// A JSON array of `n` values for the positions of a saved view, in declaration order.
std::string view_array(std::size_t n) {
  // One value per field, 24 in total, so `n` must not exceed 24 or the loop reads past the end.
  // The order has to follow the field order of the saved view: a shifted entry would cause a type
  // error instead of the length error being tested.
  const std::vector<std::string> values = {
      R"("v")", R"("V")", "null", R"("details")", "null", "null", "null", "null", "null", "null", "null", "null",
      "null",   "null",   "null", "null",         "null", "null", "[]",   "false", "null", "false", "null", "null"};
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + values[i];
  return text + "]";
}

TEST(SavedViewJson, GoldenTextWithItsOmissions) {
  // The input keys are out of order and the output is in the writer's order. An unset group
  // direction is still written as null, unlike the other unset fields.
  expect_written_back<SavedWorkspaceView>(R"({"viewMode":"details","name":"All","id":"v1"})",
                                          R"({"id":"v1","name":"All","viewMode":"details","groupDirection":null})");
  // Covers what changes on a round trip. Flat `conditions` become `children` tagged as conditions,
  // with `logic` filled in as "and". Column calculation "none" and the unknown `source` disappear,
  // while a missing `frozen` is written as false. The view's own false flag and null overrides are
  // left out, and the item size 120 becomes 120.0.
  expect_written_back<SavedWorkspaceView>(
      R"({"id":"v","name":"N","viewMode":"boards","compactRows":true,"calculationRowVisible":false,"itemSize":120,)"
      R"("columnConfig":[{"id":"c","visible":true,"width":-1,"order":0,"calculation":"none","source":"x"},)"
      R"({"id":"d","visible":false,"width":80,"order":1,"frozen":true,"calculation":"sum","wrap":false}],)"
      R"("sortCriteria":[],"groupDirection":"desc","filterGroup":{"conditions":[{"id":"a","property":"p","operator":"o"}]},)"
      R"("viewOptionOverrides":{"grid":{"size":{"w":[1,2]}}},"displayAsOverrides":null,"calendarAnchorDate":-5})",
      R"({"id":"v","name":"N","viewMode":"boards","sortCriteria":[],"filterGroup":{"logic":"and","children":[)"
      R"({"type":"condition","id":"a","property":"p","operator":"o"}]},"groupDirection":"desc",)"
      R"("calendarAnchorDate":-5,"columnConfig":[{"id":"c","visible":true,"width":-1,"order":0,"frozen":false},)"
      R"({"id":"d","visible":false,"width":80,"order":1,"frozen":true,"calculation":"sum","wrap":false}],)"
      R"("itemSize":120.0,"compactRows":true,"viewOptionOverrides":{"grid":{"size":{"w":[1,2]}}}})");
  SavedWorkspaceView nan;
  nan.id = "v";
  nan.name = "N";
  nan.viewMode = "m";
  // JSON has no notation for NaN, so the size is written as null. The key stays because the
  // optional does hold a value.
  nan.itemSize = std::nan("");
  EXPECT_EQ(to_json_text(nan), R"({"id":"v","name":"N","viewMode":"m","groupDirection":null,"itemSize":null})");
  // The value tree holds the same keys, sorted.
  EXPECT_EQ(to_json_value(nan).dump(), R"({"groupDirection":null,"id":"v","itemSize":null,"name":"N","viewMode":"m"})");
}

TEST(SavedViewJson, ReaderRefusalsAndArrayLengths) {
  // A misfit value is refused even where the field itself may be absent: null works neither for
  // the column list nor for the flags. With both flags wrong, the 2 is reported because
  // `calculationRowVisible` sorts before `compactRows`. For arrays, the length in the message is
  // the first position that may not be missing: with 18 values, positions 18 and 19 fall back to
  // defaults and position 20 fails, giving "length 20". In the same way 9 values give 10. From 21
  // values on, the rest may be absent. The 25-element input is made by cutting off the bracket and
  // adding one more value.
  expect_tree_reads<SavedWorkspaceView>({
      {"{}", "missing field `id`"},
      {R"({"id":"v","name":"n"})", "missing field `viewMode`"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"v","name":"n","viewMode":"m","compactRows":1,"calculationRowVisible":2})",
       "invalid type: integer `2`, expected a boolean"},
      {R"({"id":"v","name":"n","viewMode":"m","columnConfig":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"v","name":"n","viewMode":"m","compactRows":null})", "invalid type: null, expected a boolean"},
      {R"({"id":"v","name":"n","viewMode":"m","itemSize":"120"})", "invalid type: string \"120\", expected f64"},
      {R"({"id":"v","name":"n","viewMode":"m","calendarAnchorDate":1.7e12})",
       "invalid type: floating point `1700000000000.0`, expected i64"},
      {R"({"id":"v","name":"n","viewMode":"m","sortCriteria":[{"property":"p"}]})", "missing field `order`"},
      {R"({"id":"v","name":"n","viewMode":"m","columnConfig":[{"id":"c","width":1.0}]})",
       "invalid type: floating point `1.0`, expected i32"},
      {R"({"id":"v","name":"n","viewMode":"m","columnConfig":[{"id":"c"}]})", "missing field `visible`"},
      {R"({"id":"v","name":"n","viewMode":"m","columnConfig":[{"id":"c","visible":true,"width":3000000000,"order":0}]})",
       "invalid value: integer `3000000000`, expected i32"},
      {R"({"id":"v","name":"n","viewMode":"m","columnConfig":[{"id":"c","visible":true,"width":1,"order":0,"calculation":null}]})",
       "invalid type: null, expected a string"},
      {R"({"id":"v","name":"n","viewMode":"m","filterGroup":{"children":[{"type":"group"}]}})", "missing field `id`"},
      {R"({"id":"v","name":"n","viewMode":"m","unknown":{"deep":[1]}})", "ok"},
      {"7", "invalid type: integer `7`, expected struct SavedWorkspaceView"},
      {view_array(21), "ok"},
      {view_array(24), "ok"},
      {view_array(20), "invalid length 20, expected struct SavedWorkspaceView with 24 elements"},
      {view_array(18), "invalid length 20, expected struct SavedWorkspaceView with 24 elements"},
      {view_array(9), "invalid length 10, expected struct SavedWorkspaceView with 24 elements"},
      {view_array(24).substr(0, view_array(24).size() - 1) + ",1]", "invalid length 25, expected fewer elements in array"},
  });
  auto view = read_tree<SavedWorkspaceView>(
      R"({"id":"v","name":"n","viewMode":"m","viewOptionOverrides":null,"collapsedGroups":[]})");
  // Null overrides read as absent, but an empty group list stays present, so "nothing collapsed"
  // is not confused with "not stored".
  EXPECT_FALSE(view.viewOptionOverrides);
  ASSERT_TRUE(view.collapsedGroups);
  EXPECT_TRUE(view.collapsedGroups->empty());
}

TEST(SavedViewJson, FilterGroupFormsAndStricterKeys) {
  // Ends in a comma on purpose: each use must add at least one member and the closing brace.
  const std::string head = R"({"id":"v","name":"n","viewMode":"m",)";
  // `filterScope` sorts before `showFiles`, so its 1 is reported although it stands second. For
  // the same reason {"name":1,"id":2} complains about the 2. In {"name":1} the wrong name is
  // reported before the missing `id`.
  expect_tree_reads<SavedWorkspaceView>({
      {head + R"("filterGroup":"x"})", "invalid type: string \"x\", expected struct Raw"},
      {head + R"("calendarAnchorDate":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {head + R"("calendarAnchorDate":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      // Keys are read in byte order; a wrong value is reported before any missing key.
      {head + R"("showFiles":"yes","filterScope":1})", "invalid type: integer `1`, expected a string"},
      {R"({"name":1,"id":2})", "invalid type: integer `2`, expected a string"},
      {R"({"name":1})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"v","viewMode":null})", "invalid type: null, expected a string"},
  });
  auto only_or = read_tree<SavedWorkspaceView>(head + R"("filterGroup":{"logic":"or"}})");
  ASSERT_TRUE(only_or.filterGroup);
  // A group may state its logic alone; the missing children become an empty list and not an error.
  EXPECT_EQ(only_or.filterGroup->logic, "or");
  EXPECT_TRUE(only_or.filterGroup->children.empty());
  // Beside a present `children` list the flat `conditions` are read, then dropped.
  auto both = read_tree<SavedWorkspaceView>(
      head + R"("filterGroup":{"children":[],"conditions":[{"id":"c","property":"p","operator":"o"}]}})");
  ASSERT_TRUE(both.filterGroup);
  // The condition "c" must not show up here. It would become a child only if the `children` key
  // were absent.
  EXPECT_TRUE(both.filterGroup->children.empty());
  // Null is the same as absent for these optional fields, and the integer 3 is accepted where a
  // floating-point size is stored.
  auto nulls = read_tree<SavedWorkspaceView>(head + R"("icon":null,"sortCriteria":null,"filterGroup":null,"itemSize":3})");
  EXPECT_FALSE(nulls.icon);
  EXPECT_FALSE(nulls.sortCriteria);
  EXPECT_FALSE(nulls.filterGroup);
  ASSERT_TRUE(nulls.itemSize);
  EXPECT_EQ(*nulls.itemSize, 3.0);
  // The remaining checks cover keys that are not in the input: an empty list and two false flags.
  EXPECT_TRUE(nulls.columnConfig.empty());
  EXPECT_FALSE(nulls.calculationRowVisible);
  EXPECT_FALSE(nulls.compactRows);
}

TEST(ViewComponentJson, ReadersAndWriters) {
  // The sort direction is not checked against known words: "sideways" passes, and the complaint is
  // about the missing property.
  expect_tree_reads<SortCriteria>({
      {R"({"order":"sideways"})", "missing field `property`"},
      {R"(["p"])", "invalid length 1, expected struct SortCriteria with 2 elements"},
  });
  // An empty object reads, but by position all three places are needed, even where the value would
  // be null.
  expect_tree_reads<DefaultViewConfig>({
      {"{}", "ok"},
      {R"(["a","b"])", "invalid length 2, expected struct DefaultViewConfig with 3 elements"},
  });
  // Here the array form may be empty, since each of the four positions has a default; a fifth
  // value is still refused.
  expect_tree_reads<WorkspacePageConfig>({
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"propertyVisibility":{"p":true}})", "invalid type: boolean `true`, expected a string"},
      {R"({"propertyOrder":null})", "invalid type: null, expected a sequence"},
      {R"({"fullWidth":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"[[],{},false,false,1]", "invalid length 5, expected fewer elements in array"},
  });
  // Needs the text reader, because a parsed tree holds a key once and could not show the repeat.
  // The column is the closing quote of the second key: 18 + 11 = 29.
  EXPECT_EQ(text_result<WorkspacePageConfig>(R"({"fullWidth":true,"fullWidth":true})"),
            "duplicate field `fullWidth` at line 1 column 29");
  // The order list is kept as given, with the repeated "b". The unknown `theme` and the flag that
  // equals its default are not written.
  expect_written_back<WorkspacePageConfig>(R"({"propertyOrder":["b","a","b"],"theme":1,"compactProperties":false})",
                                           R"({"propertyOrder":["b","a","b"]})");
  expect_written_back<WorkspacePageConfig>(R"({"propertyVisibility":{"p":"hidden"},"fullWidth":true})",
                                           R"({"propertyVisibility":{"p":"hidden"},"fullWidth":true})");
  // Empty parts and false flags are left out, so a default page or view configuration shrinks to
  // {}.
  EXPECT_EQ(to_json_text(WorkspacePageConfig{}), "{}");
  EXPECT_EQ(to_json_text(DefaultViewConfig{}), "{}");
  // Output follows the writer's order, `sortBy` before `groupBy`, whatever the input order was.
  expect_written_back<DefaultViewConfig>(R"({"groupBy":"g","sortBy":"filename"})",
                                         R"({"sortBy":"filename","groupBy":"g"})");
}

TEST(WorkspaceSchemaJson, ReaderRefusalsAndGoldenText) {
  // `version` must be present and fit in 32 unsigned bits, so 4294967296, which is 2^32, is one
  // too many. Null is fine for the optional parts but not for the property list. With two wrong
  // values, `icon` is reported before `name`. By position, eight values are enough and the last
  // two may be missing; seven are refused, and so are eleven because there are ten fields.
  expect_tree_reads<WorkspaceSchema>({
      {R"({"version":7})", "ok"},
      {"{}", "missing field `version`"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":"7"})", "invalid type: string \"7\", expected u32"},
      {R"({"version":7.5})", "invalid type: floating point `7.5`, expected u32"},
      {R"({"version":7,"properties":null})", "invalid type: null, expected a sequence"},
      {R"({"version":7,"page":null,"defaultView":null,"iconColor":null})", "ok"},
      {R"({"version":7,"name":5,"icon":6})", "invalid type: integer `6`, expected a string"},
      {R"({"version":7,"folderDisplay":{}})", "ok"},
      {R"({"version":7,"savedViews":[{"id":"v","viewMode":"m"}]})", "missing field `name`"},
      {R"({"version":7,"iconColor":{"kind":"theme","token":"brown"}})",
       "unknown variant `brown`, expected one of `red`, `orange`, `yellow`, `green`, `cyan`, `blue`, `purple`, "
       "`pink`, `gray`"},
      {"[7,null,null,null,null,[],null]", "invalid length 7, expected struct WorkspaceSchema with 10 elements"},
      {"[7,null,null,null,null,[],null,null]", "ok"},
      {"[7,null,null]", "invalid length 3, expected struct WorkspaceSchema with 10 elements"},
      {"[7,null,null,null,null,[],null,null,[],null,1]", "invalid length 11, expected fewer elements in array"},
  });
  // `activeViewId` is ignored on reading and so lost on writing, while the absent property list
  // comes back as [].
  expect_written_back<WorkspaceSchema>(R"({"version":7,"activeViewId":"v"})", R"({"version":7,"properties":[]})");
  // An empty `page` object stays as {} because it was given, unlike the absent page in the case
  // above. The colour is rewritten with `kind` first, and the nested view gains its null group
  // direction, so the schema writer follows the same rules as a view written alone.
  expect_written_back<WorkspaceSchema>(
      R"({"version":15,"workspaceId":"w","name":"Docs","iconColor":{"r":1,"g":2,"b":3,"kind":"rgb"},)"
      R"("page":{},"defaultView":{"sortBy":"filename"},"savedViews":[{"id":"v","name":"V","viewMode":"details"}],)"
      R"("properties":[{"id":"p","name":"p","displayName":"P","type":"url","sortOrder":0}]})",
      R"({"version":15,"workspaceId":"w","name":"Docs","iconColor":{"kind":"rgb","r":1,"g":2,"b":3},)"
      R"("properties":[{"id":"p","name":"p","displayName":"P","type":"url","sortOrder":0}],"page":{},)"
      R"("defaultView":{"sortBy":"filename"},"savedViews":[{"id":"v","name":"V","viewMode":"details",)"
      R"("groupDirection":null}]})");
}

}  // namespace
}  // namespace quorex::workspace
