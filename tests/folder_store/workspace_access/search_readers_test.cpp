/*
 * Checks two operations that go through the shared workspace access: reading the catalog that
 * search uses, and validating a rollup's configuration. The first test commits properties, members
 * and one global value, then reads them back in a single call. The rollup fixture adds a second
 * workspace and points relations at it by id and by path, because whether a source is itself
 * computed depends on a property stored over there. Failures are compared by their exact text.
 */
#include "folder_store/workspace_access/search_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_store/workspace_access/reader_access.h"

namespace quorex::folder_store {
namespace {

using workspace::PropertyConfig;
using workspace::PropertyType;

// Used by both fixtures. In the rollup check it exists only in the source workspace, where it
// serves as a property that is not a relation and as a source id the target does not have.
const Uuid kTitle = parse_uuid("e8000000-0000-4000-8000-000000000001").value();

class SearchReaders : public testing::ReaderAccessTest {};

TEST_F(SearchReaders, TheCatalogListsMembersGlobalValuesAndProperties) {
  commit(structured::mutation::CreateProperty{kTitle, "title", "Title", PropertyType::Text, std::nullopt,
                                              std::nullopt, {}});
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  // Added before a.md, yet the catalog is expected to list a.md first, so its order does not
  // simply follow creation.
  const Uuid b = member("b.md");
  const Uuid a = member("a.md");
  commit(structured::mutation::SetGlobalScalar{.member_id = b, .slot = structured::GlobalSlot::Rating, .value = 3.0});

  auto catalog = read_workspace_search_catalog(*access, descriptor.rootPath);
  ASSERT_TRUE(catalog) << catalog.error();
  // Fatal on a wrong size, because the next lines index into the list.
  ASSERT_EQ(catalog->members.size(), 2u);
  EXPECT_EQ(catalog->members[0].member_id, a);
  EXPECT_EQ(catalog->members[1].member_id, b);
  ASSERT_EQ(catalog->global_scalars.size(), 1u);
  EXPECT_EQ(catalog->global_scalars[0].member_id, b);
  EXPECT_TRUE(catalog->tag_assignments.empty());
  std::vector<std::string> names;
  for (const auto& property : catalog->properties) names.push_back(property.name);
  EXPECT_EQ(names.size(), 2u);
  // Looks the name up anywhere in the list, so the order of the properties is not fixed by this
  // test.
  EXPECT_NE(std::find(names.begin(), names.end(), "title"), names.end());

  // The temporary root is a real folder but not a workspace, and reading it must give an error and
  // not an empty catalog.
  auto elsewhere = read_workspace_search_catalog(*access, env.root().native());
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error(), "Not a Quorex Workspace Folder (descriptor not found)");
}

class RollupCheck : public testing::ReaderAccessTest {
 protected:
  const Uuid kRelation = parse_uuid("e8000000-0000-4000-8000-000000000010").value();
  const Uuid kByPath = parse_uuid("e8000000-0000-4000-8000-000000000011").value();
  const Uuid kBare = parse_uuid("e8000000-0000-4000-8000-000000000012").value();
  const Uuid kNowhere = parse_uuid("e8000000-0000-4000-8000-000000000013").value();
  const Uuid kUnregistered = parse_uuid("e8000000-0000-4000-8000-000000000014").value();
  const Uuid kSourceRollup = parse_uuid("e8000000-0000-4000-8000-000000000020").value();
  const Uuid kSourceFormula = parse_uuid("e8000000-0000-4000-8000-000000000021").value();
  const Uuid kSourceText = parse_uuid("e8000000-0000-4000-8000-000000000022").value();

  void SetUp() override {
    ReaderAccessTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this one has to stop
    // by itself before using a workspace that was not set up.
    if (HasFatalFailure()) return;
    auto [target, target_db] = add_workspace("target");
    using structured::mutation::CreateProperty;
    // These three are written straight into the target's database, so the source workspace knows
    // none of them.
    for (auto [id, kind] : {std::pair{kSourceRollup, PropertyType::Rollup}, {kSourceFormula, PropertyType::Formula},
                            {kSourceText, PropertyType::Text}}) {
      // A UUID has 36 characters, so substr(34) keeps the last two: the id ending in 20 gives the
      // name "p20", and the names stay distinct.
      auto done = structured::commit_structured_mutation(
          target_db, CreateProperty{id, "p" + id.to_string().substr(34), "P", kind, std::nullopt, std::nullopt, {}});
      ASSERT_TRUE(done) << done.error();
    }
    auto relation = [&](const Uuid& id, std::optional<std::string> json) {
      commit(CreateProperty{id, "r" + id.to_string().substr(34), "R", PropertyType::Relation, json, std::nullopt, {}});
    };
    // This relation and the next lead to the same workspace, one by its id and one by its root
    // path, so both ways of finding the target are covered.
    relation(kRelation, R"({"targetWorkspaceId":")" + target.workspaceId + R"("})");
    relation(kByPath, R"({"targetCollection":")" + target.rootPath + R"("})");
    relation(kBare, std::nullopt);
    // Has a configuration that names no target, unlike kBare, which has no configuration at all.
    // The check treats the two differently.
    relation(kNowhere, R"({"displayAs":"chips"})");
    relation(kUnregistered, R"({"targetWorkspaceId":"e8000000-0000-4000-8000-0000000000ff"})");
    commit(CreateProperty{kTitle, "title", "Title", PropertyType::Text, std::nullopt, std::nullopt, {}});
  }

  static PropertyConfig rollup(std::optional<Uuid> relation, std::optional<std::string> source) {
    PropertyConfig config;
    if (relation) config.rollupRelationPropertyId = relation->to_string();
    config.rollupSourcePropertyId = std::move(source);
    return config;
  }
};

TEST_F(RollupCheck, ARollupNeedsARelationSourceAndRefusesChains) {
  struct Case {
    std::string name;
    PropertyType type;
    std::optional<PropertyConfig> config;
    std::string expected;  // "ok" or the error
  };
  const std::string rollup_text = kSourceRollup.to_string();
  const std::string formula_text = kSourceFormula.to_string();
  // The relation is judged before the source. kSourceText is an unknown relation because it lives
  // only in the target. With kBare, "name" or an absent source passes, so a target matters only
  // when the source is another property. A source that can't be looked up, through an unregistered
  // target or a missing id, is accepted; only one found to be a Rollup or Formula is refused as a
  // chain.
  const Case cases[] = {
      {"not a rollup", PropertyType::Text, std::nullopt, "ok"},
      {"no configuration", PropertyType::Rollup, std::nullopt, "Rollup configuration is required"},
      {"no relation", PropertyType::Rollup, rollup(std::nullopt, "x"), "Rollup requires a source Relation property"},
      {"unknown relation", PropertyType::Rollup, rollup(kSourceText, std::nullopt),
       "Rollup source Relation property was not found"},
      {"not a relation", PropertyType::Rollup, rollup(kTitle, std::nullopt), "Rollup source must be a Relation property"},
      {"name source", PropertyType::Rollup, rollup(kBare, "name"), "ok"},
      {"absent source", PropertyType::Rollup, rollup(kBare, std::nullopt), "ok"},
      {"relation without target", PropertyType::Rollup, rollup(kBare, rollup_text),
       "Rollup source Relation has no target Workspace"},
      {"relation naming no workspace", PropertyType::Rollup, rollup(kNowhere, rollup_text), "ok"},
      {"unregistered target", PropertyType::Rollup, rollup(kUnregistered, rollup_text), "ok"},
      {"rollup source by id", PropertyType::Rollup, rollup(kRelation, rollup_text), "Rollup chains are not supported"},
      {"formula source by path", PropertyType::Rollup, rollup(kByPath, formula_text), "Rollup chains are not supported"},
      {"text source", PropertyType::Rollup, rollup(kRelation, kSourceText.to_string()), "ok"},
      {"missing source", PropertyType::Rollup, rollup(kRelation, kTitle.to_string()), "ok"},
  };
  for (const Case& c : cases) {
    auto checked = check_rollup_configuration(*access, descriptor.rootPath, c.type, c.config);
    // Success becomes "ok", so one comparison covers passing and failing cases, and an unexpected
    // error shows its text.
    EXPECT_EQ(checked ? "ok" : checked.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorex::folder_store
