/*
 * Checks two helpers of the staged bulk rename: one pairs each source path with a hidden staging
 * name in the source's own folder, the other turns failed positions into recovery entries. The
 * first is fed path strings alone, while the second is run against a real temporary folder, since
 * its answer depends on what is still on disk. Both answer by position in the caller's list, so
 * order is tested along with content.
 */
#include "services/file_ops/bulk_rename_staging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tree_snapshot.h"
#include "support/temp_dir.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;

TEST(BulkRenameStagingPaths, OneFreshNameInTheSourceFolderPerPosition) {
  auto pairs = bulk_rename_staging_paths({{"/docs/a.txt", "/docs/b.txt"}, {"/docs/c.txt", "/docs/d.txt"}});
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_EQ(pairs->size(), 2u);
  const std::string pattern = R"(/docs/\.quorex-catalog-bulk-rename-([0-9a-f-]{36})-)";
  EXPECT_EQ((*pairs)[0].first, "/docs/a.txt");
  EXPECT_THAT((*pairs)[0].second, ::testing::MatchesRegex(pattern + "0"));
  EXPECT_THAT((*pairs)[1].second, ::testing::MatchesRegex(pattern + "1"));
  // The folder and tag take 34 characters and the UUID 36, so the first 70 stop just before "-0"
  // and "-1". The two names must therefore differ in the UUID, not merely in the position.
  EXPECT_NE((*pairs)[0].second.substr(0, 70), (*pairs)[1].second.substr(0, 70));
}

TEST(BulkRenameStagingPaths, ARootHasNoParent) {
  auto pairs = bulk_rename_staging_paths({{"/d/a", "/d/b"}, {"/", "/x"}});
  ASSERT_FALSE(pairs);
  EXPECT_EQ(pairs.error(), "Source path has no parent: /");
}

TEST(BulkRenameRecoveryEntries, CurrentPathOnlyWhereSomethingIsLeft) {
  testing::TempDir dir;
  testing::write_text(dir.path() / ".staged", "x");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / ".dangling");
  auto item = [&](const std::string& source, const std::string& current) {
    BulkRenamePlanEntry entry;
    entry.source = source;
    entry.current_path = dir.path() / current;
    return entry;
  };
  const std::vector<BulkRenamePlanEntry> items = {item("/s/kept", ".staged"), item("/s/fine", "fine"),
                                                  item("/s/vanished", ".vanished"), item("/s/link", ".dangling")};

  // The numbers are positions in `items`; position 1 did not fail, so item 2 becomes entry 1.
  auto entries = bulk_rename_recovery_entries({{0, "e0"}, {2, "e2"}, {3, "e3"}}, items);

  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].original_path, "/s/kept");
  EXPECT_EQ(entries[0].current_path, (dir.path() / ".staged").string());
  EXPECT_EQ(entries[0].error, "e0");
  EXPECT_EQ(entries[1].original_path, "/s/vanished");
  EXPECT_EQ(entries[1].current_path, std::nullopt);
  // A dangling link is something left, not nothing.
  EXPECT_EQ(entries[2].current_path, (dir.path() / ".dangling").string());
}

}  // namespace
}  // namespace quorex::services::file_ops
