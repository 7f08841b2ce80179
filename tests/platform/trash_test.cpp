/*
 * Moves real files, links and folders to the trash and looks at the disk afterwards: the stored
 * item, its info file and whatever a refusal leaves behind. FileTree provides the source files and
 * the home trash. Two tests need /dev/shm as a second file system and are skipped where it is not
 * one; they work in the per-user trash folder there, so a local Cleanup object tidies up even when
 * an assertion ends the test early.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <vector>

#include "services/file_ops/file_tree.h"

namespace quorex::platform {
namespace {

using testing::FileTree;

TEST(Trash, ItemsLandInTheHomeTrashWithRestorableInfoFiles) {
  FileTree tree;
  std::string first = tree.write("a/report 100%.txt", "one");
  std::string second = tree.write("b/report 100%.txt", "two");
  for (const Status& done : move_all_to_trash({first, second})) ASSERT_TRUE(done) << done.error();

  EXPECT_FALSE(FileTree::exists(first));
  EXPECT_FALSE(FileTree::exists(second));
  // Both items have the same base name, so the second gets ".2" after its full name, extension
  // included. Reading it back shows that neither replaced the other.
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"report 100%.txt", "report 100%.txt.2"}));
  EXPECT_EQ(FileTree::read((tree.trash() / "files" / "report 100%.txt.2").native()), "two");

  std::string info = tree.trash_info("report 100%.txt").value_or("");
  // A dot does not match a newline in this regex syntax, so the group captures the Path line and
  // nothing after it.
  std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(info, parts, form)) << info;
  // The path is percent-encoded but keeps its slashes: the space becomes %20 and the percent sign
  // %25. Leaving the percent sign as it is would make the text ambiguous to decode.
  EXPECT_EQ(parts[1].str(), tree.path("a/report%20100%25.txt"));
}

TEST(Trash, ALinkGoesToTheTrashItselfAndItsTargetStays) {
  FileTree tree;
  std::string target = tree.write("target.txt", "kept");
  std::filesystem::create_symlink(target, tree.path("link"));
  ASSERT_TRUE(move_to_trash(tree.path("link")));
  EXPECT_EQ(FileTree::read(target), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(tree.trash() / "files" / "link"));
}

TEST(Trash, ItemsOnAnotherFileSystemGoToItsTopFolderTrash) {
  FileTree tree;
  struct stat here {}, shm {};
  // Equal device numbers mean that both paths lie on one file system, and then the item would go
  // to the home trash instead.
  if (::stat(tree.path("").c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "/dev/shm is not a separate file system here";
  }
  char pattern[] = "/dev/shm/quorex-trash-test-XXXXXX";
  // mkdtemp replaces the X characters in the array itself, so the path is copied from it only
  // after the call.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string item = pattern;
  const std::string name = std::filesystem::path(item).filename().native();
  // For user 1000 this is /dev/shm/.Trash-1000.
  const auto own_trash = std::filesystem::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
  struct Cleanup {
    std::filesystem::path files, info;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(files, ignored);
      std::filesystem::remove(info, ignored);
      // The trash folders themselves go too when nothing else is in them.
      for (auto dir : {files.parent_path(), info.parent_path(), files.parent_path().parent_path()}) {
        // remove() deletes a folder only when it is empty, so a trash that held other items keeps
        // them. The common parent comes last, once its two subfolders may be gone.
        std::filesystem::remove(dir, ignored);
      }
    }
  } cleanup{own_trash / "files" / name, own_trash / "info" / (name + ".trashinfo")};

  ASSERT_TRUE(move_to_trash(item));
  EXPECT_TRUE(std::filesystem::is_directory(cleanup.files));
  auto info = FileTree::read(cleanup.info.native()).value_or("");
  // Paths in a top-folder trash are relative to that folder.
  EXPECT_NE(info.find("\nPath=" + name + "\n"), std::string::npos) << info;
  // Nothing may fall back to the home trash, which would mean copying the data across file
  // systems.
  EXPECT_TRUE(tree.trashed().empty());
}

TEST(Trash, ATopFolderTrashThatIsNotOursAloneIsNeverUsed) {
  FileTree tree;
  struct stat here {}, shm {};
  if (::stat(tree.path("").c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "/dev/shm is not a separate file system here";
  }
  const auto planted = std::filesystem::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
  if (FileTree::exists(planted.native())) GTEST_SKIP() << planted << " exists already; it is left alone";
  char pattern[] = "/dev/shm/quorex-trash-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string item = pattern;
  struct Cleanup {
    std::string item;
    std::filesystem::path planted;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(item, ignored);
      std::filesystem::remove(planted, ignored);  // a link, or a folder left empty
      std::filesystem::remove_all(planted, ignored);
    }
  } cleanup{item, planted};

  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::string elsewhere = tree.dir("elsewhere");
  // mkdir applies the umask, which would turn 0777 into 0755 with a umask of 022, so the first
  // case sets the mode again with chmod.
  std::vector<Case> cases = {
      {"writable by everyone", [&] { ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0); ASSERT_EQ(::chmod(planted.c_str(), 0777), 0); }},
      {"a link to our own folder", [&] { std::filesystem::create_directory_symlink(elsewhere, planted); }},
  };
  // Giving a folder to another user takes root, so this case is added only then.
  if (::getuid() == 0) {
    cases.push_back({"owned by another user", [&] {
                       ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
                       ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    auto trashed = move_to_trash(item);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error(), item + ": no usable trash folder on its file system");
    EXPECT_TRUE(std::filesystem::is_directory(item));
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::exists(planted / "files", ignored));
    // Had the link been followed, the item or the trash subfolders would have turned up in this
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // Frees the name for the next case, whose mkdir or link would fail on an existing path. For
    // the link this removes the link, not the folder behind it.
    std::filesystem::remove(planted, ignored);
  }
}

TEST(Trash, FailuresComeBackAsTextAndLeaveNoInfoFile) {
  FileTree tree;
  auto missing = move_to_trash(tree.path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), tree.path("missing") + ": No such file or directory (os error 2)");
  EXPECT_FALSE(move_to_trash("/"));
  EXPECT_TRUE(tree.trashed().empty());
  // An info file without its item would be a trash entry that cannot be restored, so a failed move
  // may not leave one.
  EXPECT_FALSE(tree.trash_info("missing"));
}

}  // namespace
}  // namespace quorex::platform
