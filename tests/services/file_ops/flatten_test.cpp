/*
 * Tests dissolving a folder into its parent: each direct entry moves up one level, under a
 * numbered name where its own is taken, and the emptied folder goes to the trash. The returned
 * rows describe the moves, while the disk is checked separately because row text can lose bytes. A
 * failure part way keeps the moves already made and reports them through the callback.
 */
#include "services/file_ops/flatten.h"

#include <gtest/gtest.h>

#include "services/file_ops/file_tree.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;

TEST(Flatten, MovesEntriesUpUnderFreeNamesAndTrashesTheFolder) {
  FileTree tree;
  tree.write("parent/notes.txt", "outer");
  tree.write("parent/photos/notes.txt", "inner");
  tree.write("parent/photos/sub/deep.jpg", "deep");
  // The folder being flattened still holds the name "photos" in the parent while its entries move,
  // so this file has to become "photos (1)".
  tree.write("parent/photos/photos", "same name as the folder");
  fs::create_symlink("notes.txt", tree.path("parent/photos/link"));

  auto moves = flatten_directory(tree.path("parent/photos"), nullptr);
  ASSERT_TRUE(moves) << moves.error();
  // Collected in a set because a folder listing has no fixed order.
  std::set<std::tuple<std::string, std::string, bool, bool>> seen;
  for (const FlattenMove& m : *moves) seen.insert({m.from, m.to, m.is_file, m.is_dir});
  const std::string p = tree.path("parent");
  EXPECT_EQ(seen, (std::set<std::tuple<std::string, std::string, bool, bool>>{
                      {p + "/photos/notes.txt", p + "/notes (1).txt", true, false},
                      {p + "/photos/sub", p + "/sub", false, true},
                      {p + "/photos/photos", p + "/photos (1)", true, false},
                      {p + "/photos/link", p + "/link", false, false},
                  }));
  EXPECT_EQ(FileTree::read(p + "/notes.txt"), "outer");
  EXPECT_EQ(FileTree::read(p + "/sub/deep.jpg"), "deep");
  EXPECT_FALSE(FileTree::exists(p + "/photos"));
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"photos"}));
}

TEST(Flatten, NamesThatAreNotUtf8KeepTheirBytesAndOnlyTheRowsAreLossy) {
  FileTree tree;
  tree.write("p/f/a\xFF", "ff");
  tree.write("p/f/a\xFE", "fe");
  auto moves = flatten_directory(tree.path("p/f"), nullptr);
  ASSERT_TRUE(moves) << moves.error();
  ASSERT_EQ(moves->size(), 2u);
  // Both rows read the same, since the bad byte is shown as U+FFFD in either. The disk checks
  // below prove that the names stayed distinct and that neither was numbered because of the lossy
  // text.
  for (const FlattenMove& m : *moves) {
    EXPECT_EQ(m.from, tree.path("p/f/a\uFFFD"));
    EXPECT_EQ(m.to, tree.path("p/a\uFFFD"));
  }
  EXPECT_EQ(FileTree::read(tree.path("p/a\xFF")), "ff");
  EXPECT_EQ(FileTree::read(tree.path("p/a\xFE")), "fe");
  EXPECT_FALSE(FileTree::exists(tree.path("p/a\uFFFD (1)")));
}

TEST(Flatten, AnEmptyFolderGivesNoMovesAndGoesToTheTrash) {
  FileTree tree;
  EXPECT_EQ(flatten_directory(tree.dir("p/empty"), nullptr).value(), std::vector<FlattenMove>{});
  EXPECT_FALSE(FileTree::exists(tree.path("p/empty")));
}

TEST(Flatten, RefusesWhatIsNotAFolderWithAParent) {
  FileTree tree;
  EXPECT_EQ(flatten_directory(tree.path("missing"), nullptr).error(), "Directory does not exist");
  EXPECT_EQ(flatten_directory(tree.write("f", ""), nullptr).error(), "Path is not a directory");
  EXPECT_EQ(flatten_directory("/", nullptr).error(), "Directory has no parent");
}

TEST(Flatten, AFailurePartWayKeepsAndReportsTheMovesMadeAndCountsThem) {
  FileTree tree;
  tree.write("p/x", "");
  // With "x" and all of "x (1)" to "x (10000)" taken, the search for a free name runs out, which
  // is an easy way to make one move fail.
  for (int n = 1; n <= 10000; ++n) tree.write("p/x (" + std::to_string(n) + ")", "");
  tree.write("p/folder/free", "moves");
  tree.write("p/folder/x", "has no free name");
  std::vector<MovedPath> reported;
  auto outcome = flatten_directory(tree.path("p/folder"), [&](const std::vector<MovedPath>& moves) {
    reported = moves;
    return Status{};
  });
  ASSERT_FALSE(outcome);
  // Whether "free" moves before "x" fails depends on the listing order, so the expected message
  // and count follow what is found on disk.
  bool free_moved = FileTree::exists(tree.path("p/free"));
  std::string expected = "Failed to move " + tree.path("p/folder/x") + ": no free name left for x";
  if (free_moved) expected += " (1 entry was moved before the failure)";
  EXPECT_EQ(outcome.error(), expected);
  EXPECT_EQ(reported.size(), free_moved ? 1u : 0u);
  if (free_moved) EXPECT_EQ(reported[0].old_path, tree.path("p/folder/free"));
  EXPECT_TRUE(FileTree::exists(tree.path("p/folder/x")));
  // The folder still holds "x", so trashing it now would take an unmoved file along.
  EXPECT_TRUE(tree.trashed().empty());
}

}  // namespace
}  // namespace quorex::services::file_ops
