/*
 * Checks how changes to files and folders reach the workspaces that contain them, through member
 * paths in the database and revision counters on the runtime. The tests hold a runtime, note its
 * counters, make a change and compare the counters afterwards. Without a runtime, a call succeeds
 * and leaves the workspace untouched. Three entry points are covered: a rename or move, a list of
 * changed paths, and a change recorded by workspace id.
 */
#include "folder_store/workspace_moves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access/access_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

// Puts all five counters in a tuple, so one comparison also catches a counter that should have
// stayed still.
auto fields(const workspace::WorkspaceRevisions& r) {
  return std::make_tuple(r.snapshot, r.schema, r.properties, r.catalog, r.notes);
}

class WorkspacePathChanges : public testing::WorkspaceAccessTest {
 protected:
  // Empty when no member has this id; a failed read is recorded as a test failure as well.
  std::optional<std::string> member_path(const Uuid& id) {
    auto row = structured::read_member_by_id(db, id);
    EXPECT_TRUE(row);
    return row && *row ? std::optional<std::string>((*row)->relative_path) : std::nullopt;
  }
};

TEST_F(WorkspacePathChanges, RenamingInsideARegisteredWorkspaceRaisesItsCatalogOnce) {
  file("docs/a.txt");
  const Uuid id = member("docs/a.txt");
  auto held = runtime();
  const auto before = revisions(*held);
  // The folder is renamed on disk first, because the call reports a move that has already
  // happened.
  fs::rename(content / "docs", content / "papers");

  ASSERT_TRUE(apply_path_change_to_workspaces(*access, (content / "docs").native(), (content / "papers").native()));

  // Snapshot and catalog each go up by exactly one, while schema, properties and notes stay as
  // they were.
  EXPECT_EQ(fields(revisions(*held)), std::make_tuple(before.snapshot + 1, before.schema, before.properties,
                                                      before.catalog + 1, before.notes));
  // The member keeps its id and only the folder part of its path is replaced.
  EXPECT_EQ(member_path(id), "papers/a.txt");
}

TEST_F(WorkspacePathChanges, PathsOutsideEveryRegisteredWorkspaceChangeNothing) {
  file("docs/a.txt");
  const Uuid id = member("docs/a.txt");
  // The name begins with "content", so a plain string prefix test could take it for part of the
  // workspace.
  const fs::path outside = env.root() / "content2";
  fs::create_directories(outside / "x");

  // No runtime yet: the workspace is not visited even for a path inside it.
  fs::rename(content / "docs", content / "papers");
  ASSERT_TRUE(apply_path_change_to_workspaces(*access, (content / "docs").native(), (content / "papers").native()));
  // The stored path still names the old folder although the call succeeded, which shows that the
  // member was not touched.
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
  auto found = structured::read_member_by_path(db, "arrived.txt");
  // Two layers: the read itself must succeed, and then the optional inside it must hold a member.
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
  // A path counts when it is the root, lies below it, or is one of its parent folders. Cutting two
  // characters off a root like /t/content gives /t/conte, which is a different folder and not a
  // parent, so it must not match.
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
    // Read again for each case because the counters keep growing on the same runtime; each case is
    // judged by its own step of 1 or 0.
    const auto before = revisions(*held);
    ASSERT_TRUE(mark_workspaces_changed_under_paths(*access, c.paths));
    const auto after = revisions(*held);
    EXPECT_EQ(after.catalog, before.catalog + (c.marked ? 1 : 0)) << c.paths.front();
    EXPECT_EQ(after.snapshot, before.snapshot + (c.marked ? 1 : 0)) << c.paths.front();
    EXPECT_EQ(after.schema, before.schema);
  }
}

TEST_F(WorkspacePathChanges, RecordingByIdReachesOnlyARegisteredRuntime) {
  // No runtime is held yet, so this succeeds without anything to raise.
  ASSERT_TRUE(record_workspace_change_by_id(*access, descriptor.workspaceId, WorkspaceChangeKind::All));
  auto held = runtime();
  const auto before = revisions(*held);
  // An id that belongs to no runtime is also accepted, and the held runtime's counters must not
  // move.
  ASSERT_TRUE(record_workspace_change_by_id(*access, Uuid::random_v4().to_string(), WorkspaceChangeKind::All));
  EXPECT_EQ(fields(revisions(*held)), fields(before));
  ASSERT_TRUE(record_workspace_change_by_id(*access, descriptor.workspaceId, WorkspaceChangeKind::All));
  // The All kind raises each of the five counters by one, where a rename raises only snapshot and
  // catalog.
  EXPECT_EQ(fields(revisions(*held)), std::make_tuple(before.snapshot + 1, before.schema + 1, before.properties + 1,
                                                      before.catalog + 1, before.notes + 1));
}

}  // namespace
}  // namespace quorex::folder_store
