// Relation cells name their targets as the members are now: a file renamed or moved, by the
// program or by another one, is shown under its new name on both sides of a relation.

#include "folder_store/workspace_access/relation_target_reads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access/bundle_access_fixture.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "workspace/services/workspace_moves.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using workspace::PropertyType;
using workspace::RelationTarget;

// Program renames the file and reports the change itself. OtherProgram renames it without a word,
// and the catalog catches up when it is reconciled.
enum class Mover { Program, OtherProgram };

struct MoveCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  Mover by;
  const char* a_to;  // content/a.txt becomes this
  const char* b_to;  // other/b.txt becomes this
  bool other_closed;  // the other workspace has no runtime when the cells are read
};

// a.txt in this workspace and b.txt in "other" relate both ways: a's "links" names b, b's
// "back" names a.
class RelationTargetsNow : public testing::BundleAccessTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  void SetUp() override {
    BundleAccessTest::SetUp();
    if (HasFatalFailure()) return;
    other_db = other_bundle("other", other, true);
    other_root = other.rootPath;
    // The order matters from here on: the files must exist before the reconciles enter them as
    // members, and the relations below need the member ids.
    file("a.txt");
    std::ofstream(other_root / "b.txt") << "b";
    reconcile(content);
    reconcile(other_root);
    a = member_at(db, "a.txt");
    b = member_at(other_db, "b.txt");
    workspace::PropertyConfig relation;
    relation.targetWorkspaceId = other.workspaceId;
    relation.targetCollection = other.rootPath;
    links = property("links", PropertyType::Relation, relation);
    // back belongs to the other bundle, so it is created by a mutation on other_db and not with
    // the helper used for links.
    back = Uuid::random_v4();
    auto made = structured::commit_structured_mutation(
        other_db, structured::mutation::CreateProperty{
                      .property_id = back, .name = "back", .display_name = "back", .kind = PropertyType::Relation});
    ASSERT_TRUE(made) << made.error();
    // The target is stored with b's present name and path. After a move these are out of date, and
    // the reads must not show them.
    relate(a, links, {RelationTarget{other.rootPath, other.workspaceId, b.to_string(), (other_root / "b.txt").native(),
                                     "b.txt", false}});
    structured::mutation::SetRelations reverse{.member_id = b, .property_id = back};
    // The link crosses bundles, so it names this workspace's folder id and a's member id beside
    // the serialized target.
    reverse.links.push_back({folder_id(), a, workspace::serialize_relation_target(target(a, "a.txt"))});
    auto linked = structured::commit_structured_mutation(other_db, std::move(reverse));
    ASSERT_TRUE(linked) << linked.error();
  }

  void reconcile(const fs::path& root) {
    auto done = reconcile_member_catalog(*access, root.native());
    ASSERT_TRUE(done) << done.error();
  }

  // Ids are looked up before any move. They outlive it, so the tests can still ask for a cell by
  // the same id afterwards.
  Uuid member_at(sqlite::Database& on, const std::string& relative) {
    auto found = structured::read_member_by_path(on, relative);
    EXPECT_TRUE(found && *found) << relative;
    return found && *found ? (*found)->member_id : Uuid{};
  }

  // Renames a file within one workspace and brings the catalog up to date in the way that fits the
  // mover. Missing parent folders of the new path are created first.
  void move(const fs::path& root, const std::string& from, const std::string& to, Mover by) {
    fs::create_directories((root / to).parent_path());
    // The runtime is acquired before the rename, so the workspace is open when the change is
    // applied to it.
    if (by == Mover::Program) ASSERT_TRUE(acquire_workspace_runtime(*access, root.native()));
    fs::rename(root / from, root / to);
    if (by == Mover::Program) {
      auto applied = workspace::apply_path_change_to_workspaces(*access, (root / from).native(), (root / to).native());
      ASSERT_TRUE(applied) << applied.error();
    } else {
      // No old and new path are handed over here; the reconcile has to recognise the renamed file
      // as the same member from the folder alone.
      reconcile(root);
    }
  }

  // The one target of a cell as a cell request answers it.
  RelationTarget cell_target(const std::string& workspace_id, const Uuid& member, const Uuid& property) {
    auto read = read_workspace_cells(*access, {workspace_id, {{member.to_string(), property.to_string()}}});
    EXPECT_TRUE(read) << read.error();
    // The sizes and the optional are checked before anything is indexed, so a wrong answer becomes
    // a recorded failure and an empty target.
    if (!read || read->cells.size() != 1 || !read->cells[0].value || read->cells[0].value->relations.size() != 1) {
      ADD_FAILURE() << "no single target";
      return {};
    }
    return read->cells[0].value->relations[0];
  }

  void close_other() {
    ASSERT_TRUE(access->with_registry([&](WorkspaceAccess::Registry& registry) {
      // erase hands over the runtime it takes out of the registry, and its connection is then
      // closed. With no runtime registered, nothing happens.
      if (auto runtime = registry.erase(other.workspaceId)) close_workspace_connection(*runtime);
    }));
  }

  workspace::WorkspaceDescriptor other;
  fs::path other_root;
  sqlite::Database other_db;
  Uuid a, b, links, back;
};

TEST_P(RelationTargetsNow, EveryReadNamesBothSidesAfterTheMove) {
  const MoveCase& c = GetParam();
  // Both files move before the first read, so the stored targets on both sides are out of date by
  // then.
  move(content, "a.txt", c.a_to, c.by);
  move(other_root, "b.txt", c.b_to, c.by);
  // Closing has to follow the moves, because a move by the program opens the other workspace.
  if (c.other_closed) close_other();
  const std::string b_path = (other_root / c.b_to).native();
  const std::string a_path = (content / c.a_to).native();
  const std::string b_name = fs::path(c.b_to).filename().native();
  const std::string a_name = fs::path(c.a_to).filename().native();

  const RelationTarget to_b = cell_target(descriptor.workspaceId, a, links);
  // Name and path follow the move, while the workspace path stays the other root.
  EXPECT_EQ(std::tie(to_b.filename, to_b.filePath, to_b.workspacePath), std::tie(b_name, b_path, other.rootPath));
  const RelationTarget to_a = cell_target(other.workspaceId, b, back);
  EXPECT_EQ(std::tie(to_a.filename, to_a.filePath), std::tie(a_name, a_path));

  // The remaining reads go through the other readers: one property's relations, a single value,
  // the relations of the whole workspace and the values as JSON text. Files are asked for by their
  // new paths.
  auto listed = file_relations_reader(*access, content.native(), a_path, links.to_string());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].filePath, b_path);
  auto value = file_property_value_reader(*access, other_root.native(), b_path, back.to_string());
  ASSERT_TRUE(value && *value && (*value)->relations.size() == 1);
  EXPECT_EQ((*value)->relations[0].filename, a_name);
  auto every = all_file_relations_reader(*access, content.native());
  ASSERT_TRUE(every) << every.error();
  // A missing key would give an empty entry here, and at(0) then throws, so a lost relation fails
  // the test.
  EXPECT_EQ((*every)[a_path][links.to_string()].at(0).filename, b_name);
  auto text = all_property_values_reader(*access, content.native());
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find("\"filePath\":\"" + b_path + "\""), std::string::npos) << *text;
  // With the quotes the old path is matched as a whole JSON string, so it may not remain under any
  // key.
  EXPECT_EQ(text->find("\"" + (other_root / "b.txt").native() + "\""), std::string::npos) << *text;
}

// The folder rows change the parent path as well as, in one case, keep b's name, so there only the
// path can show that a read is current. The last row reads after the other workspace lost its
// runtime.
INSTANTIATE_TEST_SUITE_P(
    Moves, RelationTargetsNow,
    ::testing::Values(MoveCase{"RenamedByTheProgram", Mover::Program, "a2.txt", "b2.txt", false},
                      MoveCase{"RenamedByAnotherProgramThenReconciled", Mover::OtherProgram, "a2.txt", "b2.txt", false},
                      MoveCase{"MovedIntoAFolderByTheProgram", Mover::Program, "sub/a.txt", "sub/b.txt", false},
                      MoveCase{"MovedIntoAFolderByAnotherProgram", Mover::OtherProgram, "sub/a.txt", "deep/er/b.txt",
                               false},
                      MoveCase{"RenamedWhileTheOtherWorkspaceIsClosed", Mover::Program, "a2.txt", "b2.txt", true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Uses the fixture without a parameter, so GetParam must not be called here.
TEST_F(RelationTargetsNow, AnUnreachableWorkspaceLeavesItsTargetsAsStored) {
  move(other_root, "b.txt", "b2.txt", Mover::Program);
  close_other();
  // Closing alone is not enough, since a closed workspace can still be reached through its
  // descriptor, as the last row above shows.
  known.erase(other.workspaceId);
  // The read still succeeds and answers with the stored name, although the file is now b2.txt.
  EXPECT_EQ(cell_target(descriptor.workspaceId, a, links).filename, "b.txt");
}

TEST_F(RelationTargetsNow, ARollupOfARelationListsTheNamesAsTheyAreNow) {
  // "seen" rolls up, through a's links, b's "back", which names a itself.
  move(content, "a.txt", "renamed-a.txt", Mover::Program);
  // The value takes two steps, from a over links to b and from b over back to a. The second target
  // is stored in the other bundle under the old name, yet the new one must appear.
  workspace::PropertyConfig config;
  config.rollupRelationPropertyId = links.to_string();
  config.rollupSourcePropertyId = back.to_string();
  config.rollupCalculation = "show-values";
  const Uuid seen = property("seen", PropertyType::Rollup, config);
  auto read = read_workspace_cells(*access, {descriptor.workspaceId, {{a.to_string(), seen.to_string()}}});
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->cells.at(0).value);
  // For show-values the target's file name is answered as text in rollupValues.
  EXPECT_EQ(read->cells[0].value->rollupValues, std::vector<std::string>{"renamed-a.txt"});
}

}  // namespace
}  // namespace quorex::folder_store
