#include "workspace/computations/record_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::workspace {
namespace {

PropertyDef def(std::string id, PropertyType type, std::string name = "",
                std::optional<std::string> rollup_relation = std::nullopt, bool with_config = true) {
  PropertyDef d;
  d.id = std::move(id);
  d.displayName = std::move(name);
  d.type = type;
  if (with_config) {
    d.config = PropertyConfig{};
    d.config->rollupRelationPropertyId = std::move(rollup_relation);
  }
  return d;
}

TEST(RecordSteps, RelationMutationsOfABatchMatchTheRelationPropertyExactly) {
  const std::vector<PropertyDef> defs = {def("rel", PropertyType::Relation), def("txt", PropertyType::Text),
                                         def("REL2", PropertyType::Relation)};
  const std::vector<WorkspacePropertyValueMutation> batch = {
      {"txt", std::nullopt}, {"rel", std::nullopt}, {"missing", std::nullopt}, {"rel2", std::nullopt},
      {"REL2", PropertyValue{}}};
  auto selected = relation_mutations_of_batch(batch, defs);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], &batch[1]);
  EXPECT_EQ(selected[1], &batch[4]);
  EXPECT_TRUE(relation_mutations_of_batch({{"txt", std::nullopt}}, defs).empty());
}

TEST(RecordSteps, DependentRollupsAreNamedInSchemaOrderWithDuplicates) {
  const std::vector<PropertyDef> defs = {
      def("r1", PropertyType::Rollup, "A", "rel"),
      def("r2", PropertyType::Rollup, "Other", "rel-2"),
      def("r3", PropertyType::Rollup, "Bare", std::nullopt),
      def("r4", PropertyType::Rollup, "NoConfig", std::nullopt, false),
      def("f1", PropertyType::Formula, "Formula", "rel"),
      def("r5", PropertyType::Rollup, "B", "rel"),
      def("r6", PropertyType::Rollup, "A", "rel"),
  };
  EXPECT_EQ(dependent_rollup_names(defs, "rel"), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_TRUE(dependent_rollup_names(defs, "REL").empty());
}

TEST(RecordSteps, ChangedTargetsAreThoseInExactlyOneList) {
  auto targets = [](std::vector<std::string> ids) {
    std::vector<RelationTarget> out;
    for (auto& id : ids) {
      RelationTarget target;
      target.fileId = id;
      out.push_back(target);
    }
    return out;
  };
  struct Case {
    std::vector<std::string> before, after, expected;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"b", "d"}, {"a", "c", "d"}},
      {{"a", "a"}, {"b", "b"}, {"a", "b"}},
      {{"a", "b"}, {"b", "a"}, {}},
      {{}, {"A", "a"}, {"A", "a"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changed_relation_target_ids(targets(c.before), targets(c.after)), c.expected);
  }
}

}  // namespace
}  // namespace quorex::workspace
