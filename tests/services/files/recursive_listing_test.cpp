/*
 * Runs two walks over real folder trees: one gathers media files, the other indexes folders and
 * can be told where to stop. The rules they lean on, the category of a file name and the
 * comparable form of a path, have tests of their own. Since the file system chooses the order of
 * names in a folder, results are sorted before comparison or checked only for the relative order
 * the walk promises. The permission check runs in a child process that gives up root and returns
 * its findings as text.
 */
#include "services/files/recursive_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "services/files/file_category.h"
#include "services/files/file_tree.h"

namespace quorex::files {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

TEST(FileCategory, ExtensionsAndLabels) {
  // Only the extension after the last dot of the last path component counts, in any letter case:
  // "archive.tar.gz" goes by "gz", and the dot in "/x/y.d/file" belongs to a folder. A leading dot
  // starts no extension, and a byte that is not UTF-8 gives Unknown rather than an error.
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"photo.JPG", "Image"},        {"raw.CR3", "Image"},         {"clip.ogg", "Video"},
      {"song.oga", "Audio"},         {"x.ogg_audio", "Audio"},     {"page.html", "Code"},
      {"notes.md", "Document"},      {"log.TXT", "Plain text"},    {"archive.tar.gz", "Archive"},
      {".gitignore", "Unknown"},     {"README", "Unknown"},        {"a.", "Unknown"},
      {"/x/y.d/file", "Unknown"},    {"/x/movie.mkv", "Video"},    {"..", "Unknown"},
      {"bad.\xff", "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_category_label(classify_file_category(c.name)), c.label) << c.name;
  EXPECT_EQ(file_category_label(FileCategory::folder), "Folder");
}

class RecursiveListingTest : public ::testing::Test {
 protected:
  std::string root() const { return dir_.path().string(); }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  // Open to other users, because MediaScanErrors enters this folder from a child process without
  // root's rights.
  testing::OpenTempDir dir_;
};

std::vector<std::string> names_of(const std::vector<FileEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST_F(RecursiveListingTest, MediaScanCollectsImagesVideosAndAudioDepthFirst) {
  write_text(at("photo.JPG"), "x");
  write_text(at("clip.ogg"), "x");
  write_text(at("notes.txt"), "x");
  fs::create_directory(at("sub"));
  write_text(at("sub/track.flac"), "x");
  // A bundle folder counts as a file, so the picture inside it must not appear in the result.
  fs::create_directory(at("Tool.app"));
  write_text(at("Tool.app/inside.png"), "x");
  // The link's own name decides its category, so it is listed as audio although its target does
  // not exist.
  fs::create_symlink("gone.mp3", at("dangling.mp3"));
  // Following this link without remembering visited folders would list the same files again and
  // again.
  fs::create_directory_symlink(root(), at("sub/loop"));  // back to an ancestor

  auto entries = read_directory_recursive(root());
  ASSERT_TRUE(entries) << entries.error();
  auto names = names_of(*entries);
  // Only the copy is sorted; `names` keeps the order of the walk for the last check.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"clip.ogg", "dangling.mp3", "photo.JPG", "track.flac"}));
  for (const auto& e : *entries) {
    if (e.name == "track.flac") {
      EXPECT_EQ(e.path, at("sub/track.flac"));
    }
    if (e.name == "dangling.mp3") {
      EXPECT_TRUE(e.symlink_broken);
    }
  }

  // The subfolder's media take the subfolder's place in enumeration order.
  auto folder = platform::Directory::open(root());
  std::vector<std::string> order;
  // next() gives a result around an optional, and an empty optional ends the folder. This second
  // reading of the unchanged folder supplies the order to expect.
  while (auto item = *folder->next()) {
    std::string name(item->view());
    // One name can stand in for the whole subfolder because it holds a single media file.
    if (name == "sub") order.push_back("track.flac");
    if (name == "photo.JPG" || name == "clip.ogg" || name == "dangling.mp3") order.push_back(name);
  }
  EXPECT_EQ(names, order);
}

TEST_F(RecursiveListingTest, LinkedFolderOutsideTheTreeIsWalkedOnce) {
  testing::TempDir outside;
  write_text(outside.path() / "a.png", "x");
  fs::create_directory_symlink(outside.path(), at("one"));
  fs::create_directory_symlink(outside.path(), at("two"));
  auto entries = read_directory_recursive(root());
  ASSERT_TRUE(entries) << entries.error();
  // Both links lead to one folder, and whichever comes second is skipped. Which that is depends on
  // enumeration order, so the name is checked and not the path.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "a.png");
}

TEST_F(RecursiveListingTest, MediaScanErrors) {
  write_text(at("file.png"), "x");
  EXPECT_EQ(read_directory_recursive(at("file.png")).error(), "Path is not a directory");
  EXPECT_EQ(read_directory_recursive(at("missing")).error(), "Directory does not exist");
  EXPECT_EQ(read_directory_recursive("rel").error(), "Path is not absolute: rel");

  fs::create_directory(at("a"));
  fs::create_directory(at("a/locked"));
  write_text(at("a/locked/x.png"), "x");
  ::chmod(at("a/locked").c_str(), 0700);
  // If a folder above were closed to the child, both walks would fail there and not at "locked".
  if (!testing::unprivileged_can_enter(root())) GTEST_SKIP() << "the temporary folder is private";
  // A failed assertion in the child would not reach this process, so the child returns text to
  // compare. The media scan gives up on the locked folder as a whole, while the index still lists
  // that folder, without its contents.
  auto out = testing::run_unprivileged([&] {
    std::string text = read_directory_recursive(root()).error() + "\n";
    auto index = list_directories_recursive(root(), {});
    text += index ? *json::to_json(*index) : index.error();
    return text;
  });
  std::string expected = "Failed to read directory: Permission denied (os error 13)\n"
                         R"([{"path":")" + at("a") + R"(","name":"a"},{"path":")" + at("a/locked") +
                         R"(","name":"locked"}])";
  EXPECT_EQ(out, expected);
}

TEST_F(RecursiveListingTest, FolderIndexListsRealFoldersBeforeTheirContents) {
  fs::create_directories(at("a/b/c"));
  fs::create_directory(at("d"));
  write_text(at("a/file"), "");
  fs::create_directory_symlink(at("d"), at("a/link-to-d"));
  // The trailing slash on the root must not lead to doubled slashes in the paths found.
  auto index = list_directories_recursive(root() + "/", {});
  ASSERT_TRUE(index) << index.error();
  std::vector<std::string> paths;
  for (const auto& e : *index) paths.push_back(e.path);
  // The four are a, a/b, a/b/c and d; the file and the link to a folder are left out.
  ASSERT_EQ(paths.size(), 4u);
  // A path that is not found gives the end position, 4, so the "less than 4" check on d means it
  // is present.
  auto pos = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
  EXPECT_LT(pos(at("a")), pos(at("a/b")));
  // b holds only c, so in a depth-first walk c follows at once. Between the siblings a and d no
  // order is fixed.
  EXPECT_EQ(pos(at("a/b")) + 1, pos(at("a/b/c")));
  EXPECT_LT(pos(at("d")), 4);
  EXPECT_EQ((*index)[pos(at("a/b/c"))].name, "c");
}

TEST_F(RecursiveListingTest, StopPathsPruneSubtrees) {
  fs::create_directories(at("keep/inner"));
  fs::create_directories(at("stop/inner"));
  fs::create_directories(at("Case/inner"));
  // Stops are compared in normalized form, so a trailing slash, "//./" or a backslash makes no
  // difference, but letter case does: "case" leaves "Case" alone. A stop removes the folder itself
  // along with its contents, except that naming the root prunes nothing.
  struct Case {
    std::vector<std::string> stops;
    std::vector<std::string> expected;
  } cases[] = {
      {{at("stop")}, {"Case", "Case/inner", "keep", "keep/inner"}},
      {{at("stop") + "/"}, {"Case", "Case/inner", "keep", "keep/inner"}},
      {{root() + "//./stop"}, {"Case", "Case/inner", "keep", "keep/inner"}},
      {{root() + "\\stop"}, {"Case", "Case/inner", "keep", "keep/inner"}},
      {{at("case")}, {"Case", "Case/inner", "keep", "keep/inner", "stop", "stop/inner"}},
      {{root()}, {"Case", "Case/inner", "keep", "keep/inner", "stop", "stop/inner"}},
      {{at("keep/inner"), at("Case")}, {"keep", "stop", "stop/inner"}},
  };
  for (const auto& c : cases) {
    auto index = list_directories_recursive(root(), c.stops);
    ASSERT_TRUE(index) << index.error();
    std::vector<std::string> got;
    // The extra 1 skips the slash after the root, leaving paths such as "keep/inner".
    for (const auto& e : *index) got.push_back(e.path.substr(root().size() + 1));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.stops.front();
  }
}

TEST_F(RecursiveListingTest, FolderIndexErrorsAndEmptyFolders) {
  write_text(at("file"), "");
  EXPECT_EQ(list_directories_recursive(at("file"), {}).error(), "Path is not a directory");
  // The index gives a missing folder and a file the same message, unlike the media scan, which
  // tells them apart.
  EXPECT_EQ(list_directories_recursive(at("missing"), {}).error(), "Path is not a directory");
  EXPECT_EQ(*json::to_json(*list_directories_recursive(root(), {})), "[]");
}

TEST(ComparablePath, ComponentsDecideEquality) {
  EXPECT_EQ(comparable_path("/a//b/./c/"), "/a/b/c");
  EXPECT_EQ(comparable_path("\\a\\b"), "/a/b");
  // A leading "./" stays, and so does "..": removing "a/.." from the text would name another place
  // if a were a link.
  EXPECT_EQ(comparable_path("./a"), "./a");
  EXPECT_EQ(comparable_path("a/../b"), "a/../b");
  EXPECT_NE(comparable_path("/A"), comparable_path("/a"));
}

}  // namespace
}  // namespace quorex::files
