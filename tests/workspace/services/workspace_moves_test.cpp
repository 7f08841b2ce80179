/*
 * Checks how moves on disk are carried into the member catalog and into the revision counters of a
 * workspace's runtime. A typical test creates members, takes a runtime, records its revisions,
 * renames on disk and only then reports the change. It then compares the stored rows with the new
 * paths and the counters with the recorded ones. The order matters: without a registered runtime a
 * reported change has no effect, and counters are judged only against the values read just before
 * the call.
 */
#include "workspace/services/workspace_moves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access/access_fixture.h"

namespace quorex::workspace {
namespace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;
using folder_store::WorkspaceChangeKind;

// Packs the counters so that one comparison also proves which of them stayed still. Expected
// tuples must list them in this same order: snapshot, schema, properties, catalog, notes.
auto fields(const WorkspaceRevisions& r) {
  return std::make_tuple(r.snapshot, r.schema, r.properties, r.catalog, r.notes);
}

class WorkspacePathChanges : public testing::WorkspaceAccessTest {
 protected:
  // A failed read is reported as a test failure, while a missing row simply gives nullopt.
  std::optional<std::string> member_path(const Uuid& id) {
    auto row = structured::read_member_by_id(db, id);
    EXPECT_TRUE(row);
    return row && *row ? std::optional<std::string>((*row)->relative_path) : std::nullopt;
  }
};

TEST_F(WorkspacePathChanges, RenamingInsideARegisteredWorkspaceRaisesItsCatalogOnce) {
  file("docs/a.txt");
  const Uuid id = member("docs/a.txt");
  // Taken before the change is reported, because only a workspace with a runtime is visited, and
  // kept in a local so that its revisions can be read again afterwards.
  auto held = runtime();
  const auto before = revisions(*held);
  fs::rename(content / "docs", content / "papers");

  ASSERT_TRUE(apply_path_change_to_workspaces(*access, (content / "docs").native(), (content / "papers").native()));

  EXPECT_EQ(fields(revisions(*held)), std::make_tuple(before.snapshot + 1, before.schema, before.properties,
                                                      before.catalog + 1, before.notes));
  // The reported change names only the folder, yet the member below it follows: docs/a.txt becomes
  // papers/a.txt under the same id.
  EXPECT_EQ(member_path(id), "papers/a.txt");
}

class ManyPathChanges : public WorkspacePathChanges {
 protected:
  const Uuid title = Uuid::random_v4();
  std::vector<Uuid> ids;  // docs/f<i>.txt, each titled "t<i>"

  void SetUp() override {
    // The base setup runs first because the commits and files below use its database and folder.
    // The property is then created before any cell refers to it.
    WorkspacePathChanges::SetUp();
    commit(structured::mutation::CreateProperty{
        .property_id = title, .name = "title", .display_name = "Title", .kind = PropertyType::Text});
    for (int i = 0; i < 40; ++i) {
      file("docs/f" + std::to_string(i) + ".txt");
      ids.push_back(member("docs/f" + std::to_string(i) + ".txt"));
      commit(structured::mutation::SetCell{.member_id = ids.back(), .property_id = title, .value = "t" + std::to_string(i)});
    }
    fs::create_directories(content / "moved");
  }

  // Moves on disk and answers the change.
  PathChange move(const fs::path& from, const fs::path& to) {
    // A rename fails when the target's parent folder does not exist, as with arrived/ on its first
    // use.
    fs::create_directories(to.parent_path());
    fs::rename(from, to);
    return {from.native(), to.native()};
  }

  // On failure this returns a default member, so the caller's comparisons can go on without
  // dereferencing an empty result.
  structured::StructuredMember row(const Uuid& id) {
    auto found = structured::read_member_by_id(db, id);
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : structured::StructuredMember{};
  }

  std::optional<std::string> title_of(const Uuid& id) {
    auto cell = structured::read_structured_cell(db, id, title);
    EXPECT_TRUE(cell);
    return cell && cell->scalar ? cell->scalar->text_value : std::nullopt;
  }

  // Read from the database rather than from the runtime: this counter advances for each member
  // change, whereas the runtime's catalog counter advances once for a whole batch.
  std::int64_t commit_revision() {
    return std::get<0>(db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state").value());
  }
};

TEST_F(ManyPathChanges, AMoveIntoWithinAndOutOfTheWorkspaceKeepsEveryMemberInOneWriter) {
  const fs::path outside = env.root() / "outside";
  fs::create_directories(outside / "incoming");
  for (int i = 0; i < 5; ++i) std::ofstream(outside / "incoming" / ("n" + std::to_string(i))) << i;
  auto held = runtime();
  const auto before = revisions(*held);
  const std::int64_t revision_before = commit_revision();

  // All 35 renames are finished on disk before the single apply call, so the batch is applied
  // against the final state of the folders.
  std::vector<PathChange> changes;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    changes.push_back(move(content / "docs" / name, content / "moved" / name));
  }
  for (int i = 20; i < 30; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    changes.push_back(move(content / "docs" / name, outside / name));
  }
  for (int i = 0; i < 5; ++i) {
    const std::string name = "n" + std::to_string(i);
    changes.push_back(move(outside / "incoming" / name, content / "arrived" / name));
  }
  ASSERT_TRUE(apply_path_changes_to_workspaces(*access, changes));

  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    const structured::StructuredMember found = row(ids[i]);
    // Members 0 to 19 moved within the workspace, 20 to 29 left it and 30 to 39 were not touched.
    // One that left keeps its last known path: f25 is still docs/f25.txt, but Missing.
    const bool within = i < 20, out = i >= 20 && i < 30;
    EXPECT_EQ(found.relative_path, (within ? "moved/" : "docs/") + name) << i;
    EXPECT_EQ(found.basename, name) << i;
    EXPECT_EQ(found.lifecycle, out ? structured::MemberLifecycle::Missing : structured::MemberLifecycle::Active) << i;
    // Titles are looked up by member id, so they show that a move keeps the member instead of
    // replacing it with a new one.
    EXPECT_EQ(title_of(ids[i]), "t" + std::to_string(i)) << i;
  }
  for (int i = 0; i < 5; ++i) {
    auto arrived = structured::read_member_by_path(db, "arrived/n" + std::to_string(i));
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(arrived->has_value()) << i;
  }
  // One writer: the catalog moves once; every member change still has its own revision.
  EXPECT_EQ(fields(revisions(*held)), std::make_tuple(before.snapshot + 1, before.schema, before.properties,
                                                      before.catalog + 1, before.notes));
  // 20 moves within, 10 out and 5 in make 35 revisions.
  EXPECT_EQ(commit_revision(), revision_before + 35);
}

TEST_F(ManyPathChanges, AChangeThatFailsKeepsTheOnesBeforeItAndStopsThere) {
  const Uuid squatter = member("moved/f1.txt");  // an active member holding the second change's path
  auto held = runtime();
  const auto before = revisions(*held);
  // The braced list is evaluated left to right, and all three files are renamed before anything is
  // applied. Any docs/ path left in the catalog afterwards therefore comes from the failed call,
  // not from a file that stayed put.
  std::vector<PathChange> changes = {move(content / "docs/f0.txt", content / "moved/f0.txt"),
                                     move(content / "docs/f1.txt", content / "moved/f1.txt"),
                                     move(content / "docs/f2.txt", content / "moved/f2.txt")};
  auto done = apply_path_changes_to_workspaces(*access, changes);
  ASSERT_FALSE(done);
  EXPECT_FALSE(done.error().empty());
  EXPECT_EQ(row(squatter).relative_path, "moved/f1.txt");
  // f0 was applied before the conflict and is kept. f1 keeps its old path because the squatter
  // holds the new one, and f2, though free to move, is not reached.
  EXPECT_EQ(row(ids[0]).relative_path, "moved/f0.txt");
  EXPECT_EQ(row(ids[1]).relative_path, "docs/f1.txt");
  EXPECT_EQ(row(ids[2]).relative_path, "docs/f2.txt");
  EXPECT_EQ(title_of(ids[0]), "t0");
  // What was kept is not hidden behind the cached snapshot.
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
  // An empty list visits nothing.
  ASSERT_TRUE(apply_path_changes_to_workspaces(*access, {}));
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
}

TEST_F(WorkspacePathChanges, PathsOutsideEveryRegisteredWorkspaceChangeNothing) {
  file("docs/a.txt");
  const Uuid id = member("docs/a.txt");
  const fs::path outside = env.root() / "content2";
  fs::create_directories(outside / "x");

  // No runtime yet: the workspace is not visited even for a path inside it.
  fs::rename(content / "docs", content / "papers");
  ASSERT_TRUE(apply_path_change_to_workspaces(*access, (content / "docs").native(), (content / "papers").native()));
  // The call succeeds without a runtime, but the row keeps the old path although the folder has
  // already been renamed.
  EXPECT_EQ(member_path(id), "docs/a.txt");

  auto held = runtime();
  const auto before = revisions(*held);
  fs::rename(outside / "x", outside / "y");
  ASSERT_TRUE(apply_path_change_to_workspaces(*access, (outside / "x").native(), (outside / "y").native()));
  EXPECT_EQ(fields(revisions(*held)), fields(before));
  EXPECT_EQ(opened, 0);
}

TEST_F(WorkspacePathChanges, AMoveIntoTheWorkspaceRegistersTheNewMember) {
  const fs::path outside = env.root() / "elsewhere.txt";
  std::ofstream(outside) << "x";
  auto held = runtime();
  const auto before = revisions(*held);
  fs::rename(outside, content / "arrived.txt");
  ASSERT_TRUE(apply_path_change_to_workspaces(*access, outside.native(), (content / "arrived.txt").native()));
  // Looked up by path, since the file had no member, and so no known id, before it arrived.
  auto found = structured::read_member_by_path(db, "arrived.txt");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->has_value());
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
}

TEST_F(WorkspacePathChanges, MarkingChangedComparesWholePathComponents) {
  const std::string root = content.native();
  struct Case {
    std::vector<std::string> paths;
    bool marked;
  };
  // Paths match as whole components in either direction, so a parent of the root counts as well.
  // For a root /t/abcd, the shortened path is /t/ab: a prefix as text, but not a parent folder.
  const std::vector<Case> cases = {
      {{root + "/docs/a.txt"}, true},                 // below the root
      {{root}, true},                                 // the root itself
      {{root + "/"}, true},                           // with a trailing separator
      {{env.root().native()}, true},                  // above the root
      {{root + "2/a.txt", root + "-old"}, false},     // names that only begin like the root
      {{"/elsewhere/x", root.substr(0, root.size() - 2)}, false},  // unrelated, and a partial component
      {{"/elsewhere/x", root + "/new.txt"}, true},    // any one path of the list is enough
  };
  auto held = runtime();
  for (const Case& c : cases) {
    // Read anew for each case, because all cases share one runtime and earlier marks stay in its
    // counters.
    const auto before = revisions(*held);
    ASSERT_TRUE(mark_workspaces_changed_under_paths(*access, c.paths));
    const auto after = revisions(*held);
    EXPECT_EQ(after.catalog, before.catalog + (c.marked ? 1 : 0)) << c.paths.front();
    EXPECT_EQ(after.snapshot, before.snapshot + (c.marked ? 1 : 0)) << c.paths.front();
    EXPECT_EQ(after.schema, before.schema);
  }
}

TEST_F(WorkspacePathChanges, RecordingByIdReachesOnlyARegisteredRuntime) {
  // Neither a workspace without a runtime nor, further down, an unknown id is an error; both calls
  // succeed.
  ASSERT_TRUE(record_workspace_change_by_id(*access, descriptor.workspaceId, WorkspaceChangeKind::All));
  auto held = runtime();
  const auto before = revisions(*held);
  ASSERT_TRUE(record_workspace_change_by_id(*access, Uuid::random_v4().to_string(), WorkspaceChangeKind::All));
  EXPECT_EQ(fields(revisions(*held)), fields(before));
  ASSERT_TRUE(record_workspace_change_by_id(*access, descriptor.workspaceId, WorkspaceChangeKind::All));
  // All raises each of the four parts by one, but the snapshot also by just one, not once per
  // part.
  EXPECT_EQ(fields(revisions(*held)), std::make_tuple(before.snapshot + 1, before.schema + 1, before.properties + 1,
                                                      before.catalog + 1, before.notes + 1));
}

}  // namespace
}  // namespace quorex::workspace
