#include "services/file_ops/transfer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "services/file_ops/file_tree.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;

}  // namespace

void PrintTo(const FileOperation& row, std::ostream* out) {
  *out << "{" << row.source << " -> " << row.destination << ", " << (row.success ? "ok" : "failed") << ", "
       << row.error.value_or("no error") << ", " << row.was_renamed.value_or("not renamed") << "}";
}

namespace {

using R = ConflictResolution;

FileOperation ok(const std::string& source, const std::string& destination,
                 std::optional<std::string> renamed = std::nullopt) {
  return {source, destination, true, std::nullopt, std::move(renamed)};
}

TEST(ConflictResolutionText, OnlyExactReplaceAndSkipAfterLowerCasing) {
  struct Case {
    const char* text;
    R expected;
  };
  for (const Case& c : {Case{"replace", R::Replace}, Case{"REPLACE", R::Replace}, Case{"Skip", R::Skip},
                        Case{"rename", R::Rename}, Case{"overwrite", R::Rename}, Case{"", R::Rename},
                        Case{" replace", R::Rename}}) {
    EXPECT_EQ(parse_conflict_resolution(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UniqueDestinationPath, NumbersTheStemBeforeTheLastDot) {
  FileTree tree;
  for (const char* taken : {"notes.txt", "notes (1).txt", ".env", "a.b.c", "Makefile", "archive.tar.gz"}) {
    tree.write(taken, "");
  }
  fs::create_symlink(tree.path("nowhere"), tree.path("dangling"));
  struct Case {
    const char* name;
    const char* expected;
  };
  for (const Case& c : {Case{"notes.txt", "notes (2).txt"}, Case{".env", ".env (1)"}, Case{"a.b.c", "a.b (1).c"},
                        Case{"Makefile", "Makefile (1)"}, Case{"archive.tar.gz", "archive.tar (1).gz"},
                        Case{"free.txt", "free.txt"}, Case{"dangling", "dangling (1)"}}) {
    EXPECT_EQ(unique_destination_path(tree.path(""), c.name), fs::path(tree.path(c.expected))) << c.name;
  }
}

TEST(UniqueDestinationPath, AnswersNothingWhenEveryNumberIsTaken) {
  FileTree tree;
  tree.write("x", "");
  for (int n = 1; n <= 10000; ++n) tree.write("x (" + std::to_string(n) + ")", "");
  EXPECT_EQ(unique_destination_path(tree.path(""), "x"), std::nullopt);
  auto rows = copy_files({tree.write("src/x", "new")}, tree.path(""), R::Rename).value();
  EXPECT_FALSE(rows[0].success);
  EXPECT_EQ(FileTree::read(tree.path("x (10000)")), "");
}

TEST(Transfer, DestinationChecksFailTheWholeCall) {
  FileTree tree;
  std::string file = tree.write("file", "");
  std::string source = tree.write("s", "x");
  EXPECT_EQ(copy_files({source}, tree.path("missing"), R::Rename).error(), "Destination directory does not exist");
  EXPECT_EQ(move_files({source}, file, R::Rename, nullptr).error(), "Destination is not a directory");
  EXPECT_EQ(symlink_files({}, tree.dir("d"), R::Rename).value(), std::vector<FileOperation>{});
  EXPECT_TRUE(FileTree::exists(source));
}

TEST(Transfer, BadSourcesFailTheirRowOnly) {
  FileTree tree;
  std::string dest = tree.dir("dest");
  fs::create_symlink(tree.path("gone"), tree.path("broken"));
  std::string good = tree.write("good.txt", "g");
  auto rows = copy_files({tree.path("missing"), tree.path("broken"), "/", good}, dest, R::Rename).value();
  EXPECT_EQ(rows[0], (FileOperation{tree.path("missing"), "", false, "Source does not exist", std::nullopt}));
  EXPECT_EQ(rows[1].error, "Source does not exist");
  EXPECT_EQ(rows[2], (FileOperation{"/", "", false, "Invalid source path", std::nullopt}));
  EXPECT_EQ(rows[3], ok(good, dest + "/good.txt"));
}

TEST(Transfer, NewItemsNeverWriteThroughALinkHoldingTheirName) {
  FileTree tree;
  std::string dest = tree.dir("dest");
  fs::create_symlink(tree.path("victim"), dest + "/f.txt");
  std::string source = tree.write("f.txt", "new");
  EXPECT_EQ(copy_item(source, dest, R::Rename), ok(source, dest + "/f (1).txt", "f (1).txt"));
  EXPECT_EQ(copy_item(source, dest, R::Skip).error, "Skipped (file exists)");
  EXPECT_FALSE(FileTree::exists(tree.path("victim")));
  EXPECT_TRUE(fs::is_symlink(dest + "/f.txt"));
}

TEST(Transfer, EachConflictChoiceForFiles) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    FileTree tree;
    std::string dest = tree.dir("dest");
    tree.write("dest/notes.txt", "old");
    tree.write("dest/notes (1).txt", "older");
    auto place = [&](const std::string& source, R resolution) {
      return moving ? move_item(source, dest, resolution) : copy_item(source, dest, resolution);
    };

    std::string a = tree.write("a/notes.txt", "renamed");
    EXPECT_EQ(place(a, R::Rename), ok(a, dest + "/notes (2).txt", "notes (2).txt"));
    EXPECT_EQ(FileTree::read(dest + "/notes (2).txt"), "renamed");

    std::string b = tree.write("b/notes.txt", "skipped");
    EXPECT_EQ(place(b, R::Skip), (FileOperation{b, dest + "/notes.txt", true, "Skipped (file exists)", std::nullopt}));
    EXPECT_EQ(FileTree::read(dest + "/notes.txt"), "old");
    EXPECT_TRUE(FileTree::exists(b));

    std::string c = tree.write("c/notes.txt", "replacing");
    EXPECT_EQ(place(c, R::Replace), ok(c, dest + "/notes.txt"));
    EXPECT_EQ(FileTree::read(dest + "/notes.txt"), "replacing");
    EXPECT_EQ(FileTree::read((tree.trash() / "files" / "notes.txt").native()), "old");
    EXPECT_EQ(FileTree::exists(c), !moving);
  }
}

TEST(Transfer, CopyKeepsPermissionsAndModificationTime) {
  FileTree tree;
  std::string source = tree.write("script.sh", "#!/bin/sh\n");
  ::chmod(source.c_str(), 0751);
  const struct timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  auto rows = copy_files({source}, tree.dir("dest"), R::Rename).value();
  ASSERT_TRUE(rows[0].success) << rows[0].error.value_or("");
  struct stat info {};
  ASSERT_EQ(::stat(tree.path("dest/script.sh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
}

TEST(Transfer, ReplacingFolderByFolderMerges) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    FileTree tree;
    tree.write("src/box/same.txt", "new");
    tree.write("src/box/sub/deep.txt", "deep");
    tree.write("dest/box/same.txt", "old");
    tree.write("dest/box/only-target.txt", "kept");
    tree.write("dest/box/sub/other.txt", "kept too");
    FileOperation merged = moving ? move_item(tree.path("src/box"), tree.path("dest"), R::Replace)
                                  : copy_item(tree.path("src/box"), tree.path("dest"), R::Replace);
    EXPECT_EQ(merged, ok(tree.path("src/box"), tree.path("dest/box")));
    EXPECT_EQ(FileTree::read(tree.path("dest/box/same.txt")), "new");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/only-target.txt")), "kept");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/other.txt")), "kept too");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/deep.txt")), "deep");
    EXPECT_TRUE(tree.trashed().contains("same.txt"));
    // A move trashes the emptied source folder; a copy leaves the source alone.
    EXPECT_EQ(FileTree::exists(tree.path("src/box")), !moving);
  }
}

TEST(Transfer, AFailedMergeMoveKeepsTheSourceFolderAndNamesTheEntry) {
  FileTree tree;
  tree.write("src/box/movable.txt", "m");
  tree.write("src/box/blocked", "file onto folder");
  tree.dir("dest/box/blocked");
  FileOperation merged = move_item(tree.path("src/box"), tree.path("dest"), R::Replace);
  EXPECT_FALSE(merged.success);
  EXPECT_TRUE(merged.error.value_or("").starts_with("blocked: Move failed: ")) << merged.error.value_or("");
  EXPECT_EQ(FileTree::read(tree.path("dest/box/movable.txt")), "m");
  EXPECT_TRUE(FileTree::exists(tree.path("src/box/blocked")));
}

TEST(Transfer, ReplacingAcrossKinds) {
  FileTree tree;
  tree.write("src/thing/inside.txt", "i");
  tree.write("dest/thing", "a file in the way");
  EXPECT_EQ(copy_item(tree.path("src/thing"), tree.path("dest"), R::Replace), ok(tree.path("src/thing"), tree.path("dest/thing")));
  EXPECT_EQ(FileTree::read(tree.path("dest/thing/inside.txt")), "i");
  EXPECT_EQ(FileTree::read((tree.trash() / "files" / "thing").native()), "a file in the way");

  tree.write("src2/folder", "file");
  tree.write("dest/folder/kept.txt", "k");
  for (bool moving : {false, true}) {
    FileOperation refused = moving ? move_item(tree.path("src2/folder"), tree.path("dest"), R::Replace)
                                   : copy_item(tree.path("src2/folder"), tree.path("dest"), R::Replace);
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.error.value_or("").starts_with(moving ? "Move failed: " : "Copy failed: "))
        << refused.error.value_or("");
    EXPECT_EQ(FileTree::read(tree.path("dest/folder/kept.txt")), "k");
  }
}

TEST(Transfer, AnItemNeverReplacesItselfNorLandsInsideItself) {
  FileTree tree;
  std::string file = tree.write("here/f.txt", "precious");
  EXPECT_EQ(copy_item(file, tree.path("here"), R::Replace), ok(file, tree.path("here/f (1).txt"), "f (1).txt"));
  EXPECT_EQ(move_item(file, tree.path("here"), R::Replace), ok(file, file));
  EXPECT_EQ(FileTree::read(file), "precious");
  EXPECT_TRUE(tree.trashed().empty());

  std::string folder = tree.write("tree/a/b.txt", "b");
  for (const std::string& into : {folder.substr(0, folder.size() - 6), tree.dir("tree/a/deeper")}) {
    for (R resolution : {R::Rename, R::Replace}) {
      FileOperation copied = copy_item(tree.path("tree/a"), into, resolution);
      EXPECT_FALSE(copied.success) << into;
      FileOperation moved = move_item(tree.path("tree/a"), into, resolution);
      EXPECT_FALSE(moved.success) << into;
    }
  }
  EXPECT_EQ(FileTree::read(tree.path("tree/a/b.txt")), "b");
  EXPECT_FALSE(FileTree::exists(tree.path("tree/a/a (1)")));
}

TEST(Transfer, TreeCopyCopiesFolderLinksButNotIntoACycle) {
  FileTree tree;
  tree.write("outside/o.txt", "o");
  tree.write("a/x.txt", "x");
  fs::create_directory_symlink(tree.path("a"), tree.path("a/loop"));
  fs::create_directory_symlink(tree.path("outside"), tree.path("a/out"));
  FileOperation copied = copy_item(tree.path("a"), tree.dir("dest"), R::Rename);
  EXPECT_EQ(copied, ok(tree.path("a"), tree.path("dest/a")));
  EXPECT_EQ(FileTree::read(tree.path("dest/a/out/o.txt")), "o");
  EXPECT_FALSE(fs::is_symlink(tree.path("dest/a/out")));
  EXPECT_TRUE(fs::is_symlink(tree.path("dest/a/loop")));
}

TEST(Transfer, MovingALinkMovesTheLinkItself) {
  FileTree tree;
  std::string target = tree.write("target/t.txt", "t");
  fs::create_directory_symlink(tree.path("target"), tree.path("link"));
  EXPECT_EQ(move_item(tree.path("link"), tree.dir("dest"), R::Rename), ok(tree.path("link"), tree.path("dest/link")));
  EXPECT_TRUE(fs::is_symlink(tree.path("dest/link")));
  EXPECT_EQ(FileTree::read(target), "t");
}

TEST(Transfer, LinksPointAtTheCanonicalTarget) {
  FileTree tree;
  tree.write("real/f.txt", "f");
  fs::create_directory_symlink(tree.path("real"), tree.path("alias"));
  std::string dest = tree.dir("dest");
  auto rows = symlink_files({tree.path("real"), tree.path("alias"), tree.path("real/f.txt")}, dest, R::Rename).value();
  EXPECT_EQ(rows[0], ok(tree.path("real"), dest + "/real"));
  EXPECT_EQ(rows[1], ok(tree.path("alias"), dest + "/alias"));
  EXPECT_EQ(fs::read_symlink(dest + "/real"), tree.path("real"));
  EXPECT_EQ(fs::read_symlink(dest + "/alias"), tree.path("real"));
  EXPECT_EQ(fs::read_symlink(dest + "/f.txt"), tree.path("real/f.txt"));

  tree.write("other/f.txt", "other");
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Skip).error, "Skipped (file exists)");
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Rename).was_renamed, "f (1).txt");
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Replace), ok(tree.path("other/f.txt"), dest + "/f.txt"));
  EXPECT_EQ(fs::read_symlink(dest + "/f.txt"), tree.path("other/f.txt"));
  EXPECT_TRUE(tree.trashed().contains("f.txt"));
}

// A second file system for moves between volumes: /dev/shm when it is another device.
std::optional<std::string> other_device_dir(const std::string& near) {
  struct stat here {}, shm {};
  if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    return std::nullopt;
  }
  char pattern[] = "/dev/shm/quorex-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return std::nullopt;
  return std::string(pattern);
}

TEST(Transfer, MovingToAnotherFileSystemCopiesThenTrashesTheSource) {
  FileTree tree;
  auto other = other_device_dir(tree.path(""));
  if (!other) GTEST_SKIP() << "/dev/shm is not a separate file system here";
  struct Cleanup {
    std::string dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{*other};

  std::string file = tree.write("f.txt", "file");
  tree.write("folder/inner/i.txt", "inner");
  tree.write("linked/l.txt", "through a link");
  fs::create_directory_symlink(tree.path("linked"), tree.path("folder-link"));
  std::ofstream(*other + "/f.txt") << "taken";

  auto rows = move_files({file, tree.path("folder"), tree.path("folder-link")}, *other, R::Rename, nullptr).value();
  EXPECT_EQ(rows[0], ok(file, *other + "/f (1).txt", "f (1).txt"));
  EXPECT_EQ(rows[1], ok(tree.path("folder"), *other + "/folder"));
  EXPECT_EQ(rows[2], ok(tree.path("folder-link"), *other + "/folder-link"));
  EXPECT_EQ(FileTree::read(*other + "/f (1).txt"), "file");
  EXPECT_EQ(FileTree::read(*other + "/folder/inner/i.txt"), "inner");
  EXPECT_FALSE(fs::is_symlink(*other + "/folder-link"));
  EXPECT_EQ(FileTree::read(*other + "/folder-link/l.txt"), "through a link");
  EXPECT_FALSE(FileTree::exists(file));
  EXPECT_FALSE(FileTree::exists(tree.path("folder")));
  EXPECT_EQ(FileTree::read(tree.path("linked/l.txt")), "through a link");
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"f.txt", "folder", "folder-link"}));
}

}  // namespace
}  // namespace quorex::services::file_ops
