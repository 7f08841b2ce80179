/*
 * Checks how one rollup cell is planned: it either gets its value at once or yields a request for
 * data from the target workspace, labelled with a group key. The fixture adds relation and rollup
 * properties to a temporary bundle, and a table pairs each rollup and file with the expected
 * outcome. Planning uses a list of definitions and an index built from it, both taken after the
 * properties exist. The second test feeds hand-made definitions to the check that spots rollups
 * over computed sources.
 */
#include "folder_store/workspace_access/rollup_planning.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/property_values.h"

namespace quorex::folder_store {
namespace {

using testing::shown;
using workspace::PropertyConfig;
using workspace::PropertyDef;
using workspace::RelationTarget;

class RollupPlanning : public testing::BundleValuesTest {
 protected:
  const std::string other_id = Uuid::random_v4().to_string();
  int made = 0;  // property names are unique within a bundle

  Uuid relation(std::optional<std::string> workspace_id, std::optional<std::string> collection) {
    PropertyConfig config;
    config.targetWorkspaceId = std::move(workspace_id);
    config.targetCollection = std::move(collection);
    return property("Links " + std::to_string(++made), PropertyType::Relation, config);
  }
  // The relation id is taken as raw text and not checked here, so a case can name a deleted
  // property, one of another type, or none.
  Uuid rollup(std::optional<std::string> relation_id, const std::string& calculation) {
    PropertyConfig config;
    config.rollupRelationPropertyId = std::move(relation_id);
    config.rollupCalculation = calculation;
    return property("Rollup " + std::to_string(++made), PropertyType::Rollup, config);
  }
  // Carries other_id as its workspace and a fresh file id on each call; the test creates nothing
  // at /elsewhere.
  RelationTarget elsewhere() {
    return {"/elsewhere", other_id, Uuid::random_v4().to_string(), "/elsewhere/x.txt", "x.txt", false};
  }
};

TEST_F(RollupPlanning, EachRollupCellIsAnsweredNowOrWaitsForItsTargetWorkspace) {
  const Uuid by_id = relation(other_id, "/elsewhere");  // the id wins over the path
  const Uuid by_path = relation(std::nullopt, "/elsewhere");
  const Uuid nowhere = relation(std::nullopt, std::nullopt);
  const Uuid text = property("Title", PropertyType::Text);
  // Only a.txt is given relations below, so b.txt stands for a file whose relation cell is empty.
  const Uuid a = member("a.txt"), lonely = member("b.txt");
  for (const Uuid& r : {by_id, by_path, nowhere}) relate(a, r, {elsewhere()});

  struct Case {
    std::string name;
    Uuid rollup;
    Uuid file;
    std::string outcome;  // a ready value's JSON, or "id:…" / "path:…"
  };
  // Building this table also creates the rollup properties, because each row calls rollup(). An
  // empty cell has a ready sum of 0.0, which is kept apart from the unavailable value given when
  // the relation or its target workspace can't be determined.
  const Case cases[] = {
      {"by id", rollup(by_id.to_string(), "show-values"), a, "id:" + other_id},
      {"by path", rollup(by_path.to_string(), "sum"), a, "path:/elsewhere"},
      {"no target workspace", rollup(nowhere.to_string(), "sum"), a, R"({"rollupUnavailable":true})"},
      {"count-related waits for its target workspace too", rollup(by_id.to_string(), "count-related"), a, "id:" + other_id},
      {"no targets for this file", rollup(by_id.to_string(), "sum"), lonely, R"({"valueNumber":0.0})"},
      {"relation deleted", rollup(Uuid::random_v4().to_string(), "sum"), a, R"({"rollupUnavailable":true})"},
      {"relation of another type", rollup(text.to_string(), "sum"), a, R"({"rollupUnavailable":true})"},
      {"no relation named", rollup(std::nullopt, "sum"), a, R"({"rollupUnavailable":true})"},
  };
  // Must come after the table above, or the definitions and the index would lack the rollups it
  // creates.
  const std::vector<PropertyDef> defs = properties();
  const RollupIndex index = index_rollup_properties(defs);
  const RollupPlanContext context{index, defs, db};

  // The text cell goes first and gets no plan, so plan i belongs to cell i + 1 and to case i.
  std::vector<workspace::WorkspaceCellKey> cells = {{a.to_string(), text.to_string()}};
  for (const Case& c : cases) cells.push_back({c.file.to_string(), c.rollup.to_string()});
  std::vector<RollupCellPlan> plans;
  for (const auto& cell : cells) {
    if (auto plan = plan_rollup_cell(context, cell)) plans.push_back(std::move(*plan));
  }
  // Stops the test on a wrong count, since the loop below uses the plan's position to index the
  // cases.
  ASSERT_EQ(plans.size(), std::size(cases));  // the text cell yields no plan
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(plans[i].cell, cells[i + 1]) << c.name;
    if (auto* waiting = std::get_if<RollupSourceRequest>(&plans[i].outcome)) {
      // The by-id relation holds both an id and a path yet its key uses the id; the path appears
      // in the key only when there is no id.
      EXPECT_EQ(rollup_group_key(*waiting), c.outcome) << c.name;
      ASSERT_EQ(waiting->targets.size(), 1u) << c.name;
      EXPECT_EQ(waiting->rollup.id, c.rollup.to_string()) << c.name;
    } else {
      EXPECT_EQ(shown(std::get<workspace::PropertyValue>(plans[i].outcome)), c.outcome) << c.name;
    }
  }

  // The index decides what counts as a rollup: with an empty one the same cell gets no plan,
  // although its definition is still in defs.
  const RollupIndex none;
  EXPECT_FALSE(plan_rollup_cell({none, defs, db}, cells[1]));
}

TEST_F(RollupPlanning, ARollupOverADerivedSourceIsAChain) {
  auto def = [](std::string id, PropertyType type) {
    PropertyDef d;
    d.id = std::move(id);
    d.type = type;
    return d;
  };
  // Two definitions share the id "t", Text first and Rollup last, so a lookup that stopped at the
  // first match would give the wrong answer.
  const std::vector<PropertyDef> defs = {def("t", PropertyType::Text), def("f", PropertyType::Formula),
                                         def("r", PropertyType::Rollup), def("t", PropertyType::Rollup)};
  EXPECT_TRUE(is_derived_source_property(defs, "f"));
  EXPECT_TRUE(is_derived_source_property(defs, "r"));
  EXPECT_TRUE(is_derived_source_property(defs, "t"));  // a later definition with the id is a Rollup
  // With only the Text definition in the list, the same id is no longer derived.
  EXPECT_FALSE(is_derived_source_property({defs[0]}, "t"));
  EXPECT_FALSE(is_derived_source_property(defs, "missing"));
  // Ids are compared with case, so "F" does not find "f".
  EXPECT_FALSE(is_derived_source_property(defs, "F"));
}

}  // namespace
}  // namespace quorex::folder_store
