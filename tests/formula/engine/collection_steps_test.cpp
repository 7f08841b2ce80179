// The seven collection steps.

#include <gtest/gtest.h>

#include "formula/engine/collection_steps.h"
#include "support.h"
#include "workspace_support.h"

namespace quorex::formula {
namespace {

using namespace testing;
namespace sf = workspace::search_filter;

// Every leaf gets the same "equals" operator, so the coverage results below can differ by property
// name and nesting alone.
sf::FilterNode condition(std::string property) {
  sf::Condition c;
  c.property = std::move(property);
  c.operator_ = "equals";
  return c;
}

sf::FilterNode group(sf::FilterLogic logic, std::vector<sf::FilterNode> children) {
  sf::Group g;
  g.logic = logic;
  g.children = std::move(children);
  return g;
}

TEST(FormulaCollectionSteps, FileFieldCoverageOverNestedGroups) {
  using L = sf::FilterLogic;
  std::vector<sf::FilterNode> nodes = {
      condition("name"),
      condition("Name"),
      condition("tags"),
      group(L::Or, {condition("size"), condition("tags")}),
      group(L::And, {condition("size"), condition("tags")}),
      group(L::And, {}),
      group(L::Or, {}),
      group(L::And, {group(L::And, {}), condition("modified")}),
      group(L::And, {group(L::Or, {condition("rating"), group(L::And, {condition("extension"), condition("created")})}),
                     condition("type")}),
      group(L::Or, {group(L::And, {condition("calendar"), condition("name")})}),
  };
  // Property names match by exact case, so "Name" is not covered. An Or group needs one covered
  // child: size carries it past tags. An And group needs all of them, so size with tags fails, and
  // so does the last entry, where calendar spoils the And inside the Or. Both empty groups count
  // as covered, the Or included, unlike the usual reading of an empty any-of.
  EXPECT_EQ(collect_file_field_coverage(nodes),
            (std::vector<bool>{true, false, false, true, false, true, true, true, true, false}));
}

TEST(FormulaCollectionSteps, GraphEdgesCycleNamesReadinessAndKeyDifferences) {
  std::vector<PropertyDef> props = {property("t", PropertyType::Text), formula_property("f", "1"),
                                    formula_property("self", "prop(\"self\")"),
                                    formula_property("p", "prop(\"q\")"), formula_property("q", "1")};
  PropertyDefIndex index = index_property_defs_by_id(props);
  // Text properties and unknown ids drop out, but a repeated id stays repeated: f is listed twice
  // and comes back twice.
  EXPECT_EQ(collect_formula_dependency_edges({"t", "f", "gone", "f"}, index), (std::vector<std::string>{"f", "f"}));
  std::vector<std::string> cycle = {"f", "__new_formula__", "f"};  // the names view into it
  auto names = collect_cycle_display_names(cycle, index);
  // An id without a property in the index is shown as the id itself, which is why the placeholder
  // passes through unchanged.
  EXPECT_EQ(names, (std::vector<std::string_view>{"P f", "__new_formula__", "P f"}));
  // An id is ready when its formula reads nothing that is still in the requested list. self waits
  // on itself and p waits on q, which leaves q; missing and t are not formulas. With p requested
  // alone, q is no longer pending and p becomes ready.
  EXPECT_EQ(collect_ready_retype_formulas({"self", "p", "q", "missing", "t"}, props), (std::vector<std::string>{"q"}));
  EXPECT_EQ(collect_ready_retype_formulas({"p"}, props), (std::vector<std::string>{"p"}));
  // The difference is one-sided: keys of the first map that the second lacks. y is in both and
  // shows up in neither result.
  FormulaConfigMap a{{"x", {}}, {"y", {}}}, b{{"y", {}}, {"z", {}}};
  EXPECT_EQ(collect_absent_config_ids(a, b), (std::vector<std::string>{"x"}));
  EXPECT_EQ(collect_absent_config_ids(b, a), (std::vector<std::string>{"z"}));
  EXPECT_TRUE(collect_absent_config_ids(a, a).empty());
}

TEST(FormulaCollectionSteps, RelationAndRollupTexts) {
  std::vector<workspace::RelationTarget> targets(3);
  for (int i = 0; i < 3; ++i) {
    targets[static_cast<std::size_t>(i)].filename = "f" + std::to_string(i) + ".md";
    targets[static_cast<std::size_t>(i)].filePath = "/w/ignored";
  }
  // The text comes from filename; filePath is filled in to show that it has no effect.
  auto texts = relation_targets_to_text_values(targets);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(to_json_text(texts[2]), text("f2.md"));
  EXPECT_TRUE(rollup_values_to_text_values({}).empty());
  EXPECT_EQ(to_json_text(rollup_values_to_text_values({"a"})[0]), text("a"));
}

}  // namespace
}  // namespace quorex::formula
