/*
 * Checks how member rows follow a file or folder that moves on disk. Each test starts from a few
 * seeded members, prepares the disk where the outcome depends on it, calls
 * relocate_workspace_members with the old and the new absolute path, and reads the rows back. The
 * rule throughout is identity: a moved row keeps its member id, a row that leaves the root or
 * loses its path to another turns missing, and a move that fails changes no row.
 */
#include "folder_store/workspace_data/member_relocation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "folder_store/structured/bundle_fixture.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
namespace fs = std::filesystem;

class MemberRelocation : public testing::WorkspaceTest {
 protected:
  // Paths below this folder are not workspace content, so a move to or from here crosses the root.
  fs::path outside = env.root() / "outside";
  std::map<std::string, Uuid> ids;

  void SetUp() override {
    WorkspaceTest::SetUp();
    fs::create_directories(outside);
    // docs2/x begins with the same letters as docs without lying inside it, so a match on the bare
    // string prefix would wrongly drag it along.
    for (const char* path : {"docs", "docs/a.txt", "docs/sub/b.txt", "docs2/x", "other.txt"}) ids[path] = member(path);
  }
  // relative path -> (member id, lifecycle) of every row
  std::map<std::string, std::pair<Uuid, std::string>> members() {
    std::map<std::string, std::pair<Uuid, std::string>> out;
    auto listed = structured::list_structured_folder_members(db);
    EXPECT_TRUE(listed);
    for (const auto& m : listed.value()) {
      // The map is keyed by path, so if two rows shared a path only the one listed last would
      // show.
      out[m.relative_path] = {m.member_id, std::string(structured::member_lifecycle_name(m.lifecycle))};
    }
    return out;
  }
};

TEST_F(MemberRelocation, RenamingAFolderMovesItsMembersButNotItsNamesakes) {
  // Only a.txt is written under the new folder. The row for sub/b.txt has no file there, yet it
  // must still move and stay active.
  fs::create_directories(content / "papers" / "sub");
  std::ofstream(content / "papers" / "a.txt") << "a";
  ASSERT_TRUE(relocate_workspace_members(db, descriptor, content / "docs", content / "papers"));
  auto rows = members();
  EXPECT_EQ(rows, (std::map<std::string, std::pair<Uuid, std::string>>{
                      {"papers", {ids["docs"], "active"}},
                      {"papers/a.txt", {ids["docs/a.txt"], "active"}},
                      {"papers/sub/b.txt", {ids["docs/sub/b.txt"], "active"}},
                      {"docs2/x", {ids["docs2/x"], "active"}},
                      {"other.txt", {ids["other.txt"], "active"}}}));
  auto moved = structured::read_member_by_id(db, ids["docs/a.txt"]).value().value();
  EXPECT_EQ(moved.basename, "a.txt");
  // The size matches the single byte written at the new path.
  EXPECT_EQ(moved.observed_size, 1);
  EXPECT_TRUE(moved.platform_identity.has_value());
  EXPECT_EQ(structured::read_member_by_id(db, ids["docs"]).value()->member_kind, structured::MemberKind::Directory);
}

TEST_F(MemberRelocation, AFolderMoveThatFailsPartWayMovesNoMember) {
  // Takes the path that docs/sub/b.txt would move to. The targets of docs and docs/a.txt stay
  // free, so the clash concerns one child and yet must stop the whole folder.
  const Uuid squatter = member("papers/sub/b.txt");
  const std::string before = testing::bundle_contents(db);
  auto done = relocate_workspace_members(db, descriptor, content / "docs", content / "papers");
  ASSERT_FALSE(done);
  // Comparing the full contents of the bundle also catches a leftover change outside the member
  // rows.
  EXPECT_EQ(testing::bundle_contents(db), before);
  EXPECT_EQ(members().at("papers/sub/b.txt").first, squatter);
  EXPECT_EQ(members().at("docs/a.txt").first, ids["docs/a.txt"]);
}

TEST_F(MemberRelocation, AMoveTakesItsPathBackFromAWatcherThatRegisteredTheNewNameFirst) {
  std::ofstream(content / "renamed.txt") << "moved";  // other.txt, renamed on disk
  // Registering the new name first gives it a second member id, as a watcher would that saw the
  // new file before the move was reported.
  const Uuid early = ensure_workspace_member(db, descriptor, content / "renamed.txt", "renamed.txt").value();
  ASSERT_TRUE(relocate_workspace_members(db, descriptor, content / "other.txt", content / "renamed.txt"));
  auto moved = structured::read_member_by_id(db, ids["other.txt"]).value().value();
  EXPECT_EQ(moved.relative_path, "renamed.txt");
  EXPECT_EQ(moved.lifecycle, structured::MemberLifecycle::Active);
  // The early row is kept and marked missing instead of deleted, so its id can still be looked up.
  EXPECT_EQ(structured::read_member_by_id(db, early).value()->lifecycle, structured::MemberLifecycle::Missing);
}

TEST_F(MemberRelocation, MovesAcrossTheRootMarkMissingOrRegister) {
  std::ofstream(content / "in.txt") << "in";  // each move has happened on disk
  struct Case {
    fs::path from;
    fs::path to;
    std::string path;
    std::string lifecycle;  // of the member at `path` afterwards; empty: no such member
  };
  // The cases share one database and run in order. The second target climbs out of the root
  // through "..", so it counts as outside although it starts with the content path. gone.txt has
  // no file on disk and gets no row, and a move wholly outside succeeds without effect.
  const Case cases[] = {
      {content / "docs" / "a.txt", outside / "a.txt", "docs/a.txt", "missing"},
      {content / "other.txt", content / "docs" / ".." / ".." / "escaped.txt", "other.txt", "missing"},
      {outside / "in.txt", content / "in.txt", "in.txt", "active"},
      {outside / "gone.txt", content / "gone.txt", "gone.txt", ""},
      {outside / "p", outside / "q", "q", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(relocate_workspace_members(db, descriptor, c.from, c.to)) << c.from;
    auto rows = members();
    auto found = rows.find(c.path);
    EXPECT_EQ(found == rows.end() ? "" : found->second.second, c.lifecycle) << c.from << " -> " << c.to;
  }
  // Going missing leaves the row its old path and its id.
  EXPECT_EQ(members().at("docs/a.txt").first, ids["docs/a.txt"]);
  EXPECT_FALSE(members().contains("../escaped.txt"));
}

}  // namespace
}  // namespace quorex::workspace
