#include "folder_store/folder_relocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder_store/folder_registry.h"
#include "folder_store/registered_folders.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::current_location;
using testing::current_path;
using testing::register_folder;

class FolderRelocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(home.path());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    root = fs::canonical(files.path()).native();
  }

  std::string dir(const std::string& relative) {
    fs::create_directories(fs::path(root) / relative);
    return root + "/" + relative;
  }

  testing::TempDir home;
  testing::TempDir files;
  FolderStore store;
  std::string root;
};

TEST(RewritePathPrefix, MatchesWholeComponentsOnly) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  for (const Case& c : {Case{"/a/Docs", "/b/New"}, Case{"/a/Docs/x/y", "/b/New/x/y"}, Case{"/a/Docs2", std::nullopt},
                        Case{"/a/docs", std::nullopt}, Case{"/a", std::nullopt}}) {
    EXPECT_EQ(rewrite_path_prefix(c.path, "/a/Docs", "/b/New"), c.expected) << c.path;
  }
}

TEST_F(FolderRelocationTest, MovesTheFolderAndEverythingRegisteredBelowItButNotPrefixSiblings) {
  std::string docs = dir("Docs"), a = dir("Docs/a"), b = dir("Docs/deep/b"), sibling = dir("Docs2");
  std::string docs_id = register_folder(store, docs), a_id = register_folder(store, a);
  std::string b_id = register_folder(store, b, "structured-local", "/shown/elsewhere");
  std::string sibling_id = register_folder(store, sibling);

  fs::rename(docs, root + "/Moved");
  ASSERT_TRUE(relocate_folder_paths(store, docs, root + "/Moved", 50));

  EXPECT_EQ(current_path(store, docs_id), root + "/Moved");
  EXPECT_EQ(current_path(store, a_id), root + "/Moved/a");
  // A display text outside the old path takes the new normalized path.
  EXPECT_EQ(current_location(store, b_id), std::make_tuple(root + "/Moved/deep/b", root + "/Moved/deep/b"));
  EXPECT_EQ(current_path(store, sibling_id), sibling);
  EXPECT_TRUE(snapshot_structured_root_index(store).contains(root + "/Moved/a"));
  EXPECT_FALSE(snapshot_structured_root_index(store).contains(a));
}

TEST_F(FolderRelocationTest, AConflictingDestinationRollsBackEveryRow) {
  std::string docs = dir("Docs"), inner = dir("Docs/inner"), taken = dir("Taken");
  std::string docs_id = register_folder(store, docs), inner_id = register_folder(store, inner);
  register_folder(store, taken);

  auto outcome = relocate_folder_paths(store, docs, taken, 50);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().message().starts_with("failed to rewrite Folder location path: ")) << outcome.error().message();
  EXPECT_EQ(current_path(store, docs_id), docs);
  EXPECT_EQ(current_path(store, inner_id), inner);
}

TEST_F(FolderRelocationTest, RefusesBadDestinationsAndTimesBeforeTouchingRows) {
  std::string docs = dir("Docs");
  std::string id = register_folder(store, docs);
  std::ofstream(root + "/file.txt") << "x";

  EXPECT_EQ(relocate_folder_paths(store, docs, root + "/file.txt", 1).error().message(),
            "invalid profile store: Folder path is not a directory: " + root + "/file.txt");
  EXPECT_TRUE(relocate_folder_paths(store, docs, root + "/missing", 1)
                  .error()
                  .message()
                  .starts_with("failed to resolve Folder path: "));
  fs::create_directories(root + "/Other");
  EXPECT_EQ(relocate_folder_paths(store, docs, root + "/Other", std::uint64_t{1} << 63).error().message(),
            "invalid profile store: Folder relocate timestamp exceeds SQLite range");
  EXPECT_EQ(current_path(store, id), docs);
  // The same canonical place changes nothing and succeeds.
  EXPECT_TRUE(relocate_folder_paths(store, docs, docs + "/.", 1));
  EXPECT_EQ(current_path(store, id), docs);
}

TEST(ResolveMovedFolderPath, ReattachesMissingNamesToTheNearestExistingAncestor) {
  testing::TempDir dir;
  std::string root = fs::canonical(dir.path()).native();
  fs::create_directory(root + "/real");
  fs::create_directory_symlink(root + "/real", root + "/link");
  EXPECT_EQ(resolve_moved_folder_path(root + "/link/gone/deeper").value(), root + "/real/gone/deeper");
  EXPECT_EQ(resolve_moved_folder_path(root + "/link").value(), root + "/real");
}

TEST(IsTrashPath, RecognisesTrashFoldersByComponent) {
  EXPECT_TRUE(is_trash_path("/mnt/usb/.Trash-1000/files/x"));
  EXPECT_TRUE(is_trash_path("/c/$RECYCLE.BIN/S-1-5/x"));
  EXPECT_FALSE(is_trash_path("/home/u/MyTrash/x"));
}

}  // namespace
}  // namespace quorex::folder_store
