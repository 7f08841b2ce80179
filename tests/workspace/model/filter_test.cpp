#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/filter.h"

namespace quorex::workspace {
namespace {

using namespace testing;

struct Case {
  std::string text;
  std::string result;
};

template <class Read>
void expect_results(const std::vector<Case>& cases, Read read) {
  for (const auto& c : cases) {
    auto tree = json::parse(c.text);
    ASSERT_TRUE(tree) << c.text;
    auto r = read(*tree);
    EXPECT_EQ(r ? "ok" : r.error().display(), c.result) << c.text;
  }
}

// `levels` groups nested inside each other, the innermost holding one condition.
std::string nested_search_groups(int levels) {
  std::string text = R"({"children":[)";
  for (int i = 0; i < levels; ++i) text += R"({"type":"group","children":[)";
  text += R"({"type":"condition","property":"name","operator":"contains","value":"x"})";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}

TEST(SearchFilterTree, ReadsDefaultsPositionalFormsAndNumericTagsBelowTheFirstLevel) {
  using namespace search_filter;
  auto read = [](const json::Value& v) { return read_filter_group(v); };
  expect_results(
      {
          {"{}", "ok"},
          {"[]", "ok"},
          {R"({"logic":"or","id":"x","conditions":[1]})", "ok"},
          {R"({"children":[{"type":"group"}]})", "ok"},
          {R"({"children":[["condition","i","p","o"]]})", "ok"},
          {R"({"children":[["group"]]})", "ok"},
          {R"({"children":[{"type":"group","children":[{"type":1},[0,"i","p","o"]]}]})", "ok"},
          {R"({"children":[{"type":"group","logic":{"or":{}}}]})", "ok"},
      },
      read);

  auto tree = read_filter_group(*json::parse(
      R"({"logic":"or","children":[{"type":"condition","property":"size","operator":"gt","value":3,"sizeUnit":null},)"
      R"({"type":"group","id":"g","children":[{"type":1,"logic":"or"}]}]})"));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->logic, FilterLogic::Or);
  ASSERT_EQ(tree->children.size(), 2u);
  const auto& condition = std::get<Condition>(tree->children[0]);
  EXPECT_EQ(condition.id, "");
  EXPECT_EQ(condition.value, FilterValue(3.0));
  EXPECT_FALSE(condition.sizeUnit);
  const auto& group = std::get<Group>(tree->children[1]);
  EXPECT_EQ(group.id, "g");
  ASSERT_EQ(group.children.size(), 1u);
  EXPECT_EQ(std::get<Group>(group.children[0]).logic, FilterLogic::Or);

  auto deep = read_filter_group(*json::parse(nested_search_groups(20)));
  ASSERT_TRUE(deep);
  const Group* inner = &std::get<Group>(deep->children[0]);
  for (int i = 1; i < 20; ++i) inner = &std::get<Group>(inner->children[0]);
  EXPECT_EQ(std::get<Condition>(inner->children[0]).operator_, "contains");
}

TEST(SearchFilterTree, RefusesWithTheExactMessages) {
  using namespace search_filter;
  auto read = [](const json::Value& v) { return read_filter_group(v); };
  expect_results(
      {
          {"3", "invalid type: integer `3`, expected struct FilterGroup"},
          {R"(["and",[],1])", "invalid length 3, expected fewer elements in array"},
          {R"({"logic":null})", "invalid type: null, expected string or map"},
          {R"({"logic":"AND"})", "unknown variant `AND`, expected `and` or `or`"},
          {R"({"logic":{}})", "invalid value: map, expected map with a single key"},
          {R"({"logic":{"and":1}})", "invalid type: integer `1`, expected unit"},
          {R"({"logic":{"and":{}}})", "invalid type: map, expected unit"},
          {R"({"children":null})", "invalid type: null, expected a sequence"},
          {R"({"children":["x"]})", "invalid type: string \"x\", expected internally tagged enum FilterNode"},
          {R"({"children":[{"property":"p","operator":"o"}]})", "missing field `type`"},
          {R"({"children":[[]]})", "missing field `type`"},
          {R"({"children":[{"type":"Condition"}]})", "unknown variant `Condition`, expected `condition` or `group`"},
          {R"({"children":[{"type":1}]})", "invalid type: integer `1`, expected variant identifier"},
          {R"({"children":[{"type":"group","children":[{"type":2}]}]})",
           "invalid value: integer `2`, expected variant index 0 <= i < 2"},
          {R"({"children":[{"type":"group","children":[{"type":-1}]}]})",
           "invalid type: integer `-1`, expected variant identifier"},
          {R"({"children":[{"type":"condition"}]})", "missing field `property`"},
          {R"({"children":[{"type":"condition","property":"p"}]})", "missing field `operator`"},
          {R"({"children":[{"type":"condition","property":"p","operator":5}]})",
           "invalid type: integer `5`, expected a string"},
          {R"({"children":[{"type":"condition","property":"p","operator":"o","value":["a",1]}]})",
           "data did not match any variant of untagged enum FilterValue"},
          {R"({"children":[{"type":"condition","property":"p","operator":"o","value":{}}]})",
           "data did not match any variant of untagged enum FilterValue"},
          {R"({"children":[["condition","i"]]})",
           "invalid length 1, expected struct variant FilterNode::Condition with 5 elements"},
          {R"({"children":[["condition","i","p","o",null,null,1]]})", "invalid length 6, expected 5 elements in sequence"},
          {R"({"children":[["group","i","and",[],1]]})", "invalid length 4, expected 3 elements in sequence"},
          {R"({"children":[{"type":"group","children":[{"type":"group","children":[{"type":"x"}]}]}]})",
           "unknown variant `x`, expected `condition` or `group`"},
          {R"({"logic":"or","conditions":[{"id":"c","property":"p","operator":"o"}]})", "ok"},
      },
      read);
  // The flat layout is not part of the search tree: its conditions are skipped.
  auto flat = read_filter_group(*json::parse(R"({"logic":"or","conditions":[{"id":"c"}]})"));
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->children.empty());
}

TEST(SearchFilterTree, ValueKindsDecideTheVariant) {
  using namespace search_filter;
  struct ValueCase {
    std::string text;
    FilterValue value;
  };
  std::vector<ValueCase> cases = {
      {"true", FilterValue(true)},
      {"3", FilterValue(3.0)},
      {"-2.5", FilterValue(-2.5)},
      {R"("")", FilterValue(std::string())},
      {"[]", FilterValue(std::vector<std::string>{})},
      {R"(["a","b"])", FilterValue(std::vector<std::string>{"a", "b"})},
  };
  for (const auto& c : cases) {
    auto v = read_filter_value(*json::parse(c.text));
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

TEST(FilterTrees, DeepInputIsRefusedByTheNestingLimit) {
  using namespace search_filter;
  // Each group adds an object and its children array: 62 groups make 127 levels. The text
  // reader would refuse the deeper text itself, so another parser builds the tree.
  auto ok = read_filter_group(nlohmann::json::parse(nested_search_groups(62)));
  EXPECT_TRUE(ok) << ok.error().display();
  auto deep = read_filter_group(nlohmann::json::parse(nested_search_groups(63)));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().display(), "recursion limit exceeded");

  // A tree built elsewhere may nest far deeper than any text the reader would take.
  json::Value v = json::Value::object();
  for (int i = 0; i < 10000; ++i) {
    json::Value group = {{"type", "group"}, {"id", "g"}, {"logic", "and"}, {"children", json::Value::array()}};
    group["children"].push_back(std::move(v));
    v = std::move(group);
  }
  json::Value root = {{"children", json::Value::array()}};
  root["children"].push_back(std::move(v));
  auto refused = read_filter_group(root);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "recursion limit exceeded");
  auto saved = saved_view_filter::read_saved_view_filter_group(root);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "recursion limit exceeded");
}

TEST(SavedViewFilterTree, ReadsTheFlatLayoutIntoTheTree) {
  using namespace saved_view_filter;
  auto read = [](std::string_view text) {
    auto r = read_saved_view_filter_group(*json::parse(text));
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().display());
    return r ? *r : FilterGroup{};
  };
  auto flat = read(
      R"({"logic":"xor","conditions":[{"id":"a","property":"p","operator":"o","value":{"n":[1]}},)"
      R"({"id":"b","property":"q","operator":"eq","value":null,"sizeUnit":"kb"}]})");
  EXPECT_EQ(flat.logic, "xor");
  ASSERT_EQ(flat.children.size(), 2u);
  const auto& a = std::get<FilterConditionNode>(flat.children[0]);
  EXPECT_EQ(a.value, *json::parse(R"({"n":[1]})"));
  const auto& b = std::get<FilterConditionNode>(flat.children[1]);
  EXPECT_FALSE(b.value);
  EXPECT_EQ(b.sizeUnit, "kb");

  EXPECT_TRUE(read(R"({"children":[],"conditions":[{"id":"a","property":"p","operator":"o"}]})").children.empty());
  EXPECT_EQ(read(R"({"children":null,"conditions":[{"id":"a","property":"p","operator":"o"}]})").children.size(), 1u);
  EXPECT_EQ(read("{}"), (FilterGroup{"and", {}}));
  EXPECT_EQ(read("[]"), (FilterGroup{"and", {}}));
  EXPECT_EQ(read(R"({"logic":null})").logic, "and");
  EXPECT_EQ(read(R"({"logic":""})").logic, "");

  // Written back in the tree layout: the flat layout disappears.
  EXPECT_EQ(write_filter_group_json(flat),
            R"({"logic":"xor","children":[{"type":"condition","id":"a","property":"p","operator":"o",)"
            R"("value":{"n":[1]}},{"type":"condition","id":"b","property":"q","operator":"eq","sizeUnit":"kb"}]})");
}

TEST(SavedViewFilterTree, RefusesWithTheExactMessages) {
  using namespace saved_view_filter;
  auto read = [](const json::Value& v) { return read_saved_view_filter_group(v); };
  expect_results(
      {
          {"true", "invalid type: boolean `true`, expected struct Raw"},
          {R"({"logic":1})", "invalid type: integer `1`, expected a string"},
          {R"({"children":{}})", "invalid type: map, expected a sequence"},
          {R"({"children":[],"conditions":{}})", "invalid type: map, expected a sequence"},
          {R"(["and",null,null,1])", "invalid length 4, expected fewer elements in array"},
          {R"({"conditions":[{"id":"a","property":1,"operator":2}]})", "invalid type: integer `2`, expected a string"},
          {R"({"conditions":[{"id":"a"}]})", "missing field `property`"},
          {R"({"conditions":[["a","p"]]})", "invalid length 2, expected struct LegacyFilterCondition with 5 elements"},
          {R"({"conditions":[["a","p","o"]]})", "ok"},
          {R"({"conditions":[{"id":"a","property":"p","operator":"o","sizeUnit":3}]})",
           "invalid type: integer `3`, expected a string"},
          {R"({"conditions":[7]})", "invalid type: integer `7`, expected struct LegacyFilterCondition"},
          {R"({"children":[{"type":"condition","property":"p","operator":"o"}]})", "missing field `id`"},
          {R"({"children":[{"type":"group","id":"g","logic":"and"}]})", "missing field `children`"},
          {R"({"children":[{"type":"group","id":"g","children":[]}]})", "missing field `logic`"},
          {R"({"children":[{"type":"group","id":"g","logic":null,"children":[]}]})",
           "invalid type: null, expected a string"},
          {R"({"children":[["condition","i","p","o"]]})",
           "invalid length 3, expected struct FilterConditionNode with 5 elements"},
          {R"({"children":[["condition","i","p","o",null,null]]})", "ok"},
          {R"({"children":[["condition","i","p","o",null,null,1]]})", "invalid length 6, expected 5 elements in sequence"},
          {R"({"children":[["group","g","or"]]})", "invalid length 2, expected struct FilterSubGroupNode with 3 elements"},
          {R"({"children":[{"type":1}]})", "invalid type: integer `1`, expected variant identifier"},
          {R"({"children":[{"type":"group","id":"g","logic":"and","children":[[0,"i","p","o",null,null]]}]})", "ok"},
          {R"({"children":[{"type":"group","id":"g","logic":"and","children":[[5]]}]})",
           "invalid value: integer `5`, expected variant index 0 <= i < 2"},
          {R"({"children":[{"type":"Group"}]})", "unknown variant `Group`, expected `condition` or `group`"},
      },
      read);
}

TEST(SavedViewFilterTree, TextAndValueTreeRoundTrip) {
  using namespace saved_view_filter;
  const std::string text =
      R"({"logic":"or","children":[{"type":"group","id":"g","logic":"and","children":[]},)"
      R"({"type":"condition","id":"c","property":"p","operator":"o","value":[1,"a"],"sizeUnit":"mb"}]})";
  auto group = read_saved_view_filter_group(*json::parse(text));
  ASSERT_TRUE(group);
  EXPECT_EQ(write_filter_group_json(*group), text);
  auto tree = filter_group_to_json_value(*group);
  EXPECT_EQ(tree.dump(),
            R"({"children":[{"children":[],"id":"g","logic":"and","type":"group"},{"id":"c","operator":"o",)"
            R"("property":"p","sizeUnit":"mb","type":"condition","value":[1,"a"]}],"logic":"or"})");
  auto again = read_saved_view_filter_group(tree);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *group);
  EXPECT_EQ(write_filter_group_json(FilterGroup{}), R"({"logic":"and"})");
  EXPECT_EQ(filter_node_to_json_value(group->children[0]), *json::parse(R"({"type":"group","id":"g","logic":"and","children":[]})"));
}

TEST(SearchScopeTag, ReadsTheThreeKinds) {
  using search_filter::SearchScope;
  expect_reads<SearchScope>({
      {R"({"kind":"home","path":"/x"})", "ok"},
      {R"({"kind":"pane","path":"/x","recursive":true})", "ok"},
      {R"({"kind":"pane","recursive":true})", "missing field `path`", "missing field `path` at line 1 column 32"},
      {R"({"kind":"path","path":"/x"})", "missing field `recursive`", "missing field `recursive` at line 1 column 27"},
      {R"({"kind":"drive"})", "unknown variant `drive`, expected one of `pane`, `home`, `path`",
       "unknown variant `drive`, expected one of `pane`, `home`, `path` at line 1 column 15"},
      {R"("home")", "invalid type: string \"home\", expected internally tagged enum SearchScope",
       "invalid type: string \"home\", expected internally tagged enum SearchScope at line 1 column 6"},
  });
  auto scope = read_tree<SearchScope>(R"({"recursive":false,"kind":"path","path":"/p"})");
  EXPECT_EQ(std::get<search_filter::scope::Path>(scope).path, "/p");
}

}  // namespace
}  // namespace quorex::workspace
