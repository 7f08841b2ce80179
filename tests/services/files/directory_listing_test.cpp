/*
 * Runs the folder listing calls against real temporary folders and compares names, paths, order,
 * error texts and workspace flags. The same listing is reached in several ways: as a vector of
 * entries, as JSON written straight from an opened folder, through a per-entry callback, and as a
 * plugin reply that also carries failures. Several tests compare two of these routes with each
 * other, so a change to one has to be matched in the other. Files, links and permission bits are
 * set up before the listing they affect, except where a test deletes files in mid-listing.
 */
#include "services/files/directory_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "services/files/file_tree.h"

namespace quorex::files {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Sorting lets a test name its expected items without depending on the order in which the file
// system returns them.
std::vector<std::string> sorted_names(const std::vector<FileEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The listing as the folder's reply text.
Result<std::string> listing_json(const std::string& path) {
  // Opening and writing can fail separately, and either error is passed on unchanged, so a caller
  // sees one Result for both steps.
  auto listing = FolderListing::open(path);
  if (!listing) return fail(listing.error());
  json::Writer w;
  if (auto written = listing->write_entries(w); !written) return fail(written.error());
  return std::move(w).take();
}

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// the next.
class DirectoryListingTest : public ::testing::Test {
 protected:
  std::string root() const { return dir_.path().string(); }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  testing::OpenTempDir dir_;
};

TEST_F(DirectoryListingTest, ListsEveryItemWithPathsJoinedToTheGivenFolder) {
  write_text(at("a.txt"), "1");
  write_text(at(".hidden"), "");
  fs::create_directory(at("sub"));
  // The link's target does not exist, so this item appears only if the listing does not need to
  // follow links successfully.
  fs::create_symlink("missing", at("dangling"));
  auto entries = list_directory_entries(root());
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(sorted_names(*entries), (std::vector<std::string>{".hidden", "a.txt", "dangling", "sub"}));
  for (const auto& e : *entries) EXPECT_EQ(e.path, root() + "/" + e.name);

  // A folder given with a trailing slash must not produce a doubled separator: root() + "/" still
  // yields root() + "/a.txt".
  auto with_slash = list_directory_entries(root() + "/");
  ASSERT_TRUE(with_slash);
  for (const auto& e : *with_slash) EXPECT_EQ(e.path, root() + "/" + e.name);

  fs::create_directory(at("empty"));
  EXPECT_EQ(list_directory_entries(at("empty"))->size(), 0u);
  EXPECT_EQ(*listing_json(at("empty")), "[]");
}

TEST_F(DirectoryListingTest, JsonListingMatchesTheEntries) {
  write_text(at("a.txt"), "1");
  fs::create_directory(at("sub"));
  auto entries = list_directory_entries(root());
  ASSERT_TRUE(entries);
  // Comparing whole strings checks the order of the entries as well as their fields.
  EXPECT_EQ(*listing_json(root()), *json::to_json(*entries));
}

TEST_F(DirectoryListingTest, LargeFoldersKeepEnumerationOrderAndEveryEntry) {
  // Large enough for the metadata to be read by several threads.
  for (int i = 0; i < 9000; ++i) write_text(at("f" + std::to_string(i) + (i % 7 == 0 ? ".jpg" : "")), "");
  fs::create_directory(at("sub"));
  // Names are kept in raw enumeration order and compared unsorted, so results gathered by several
  // threads must be put back in that order. The folder must stay unchanged between the two reads.
  // With the 9000 files and "sub", both lists hold 9001 names.
  std::vector<std::string> enumerated;
  auto folder = platform::Directory::open(root());
  while (auto item = *folder->next()) enumerated.emplace_back(item->view());

  auto entries = list_directory_entries(root());
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, enumerated);
  EXPECT_EQ(*listing_json(root()), *json::to_json(*entries));
}

TEST_F(DirectoryListingTest, ANameThatIsNotUtf8IsWrittenLossily) {
  write_text(at("bad\xff\xfe.txt"), "");
  write_text(at("good.txt"), "");
  auto entries = list_directory_entries(root());
  ASSERT_TRUE(entries) << entries.error();
  // Each invalid byte becomes its own U+FFFD, so the two bytes \xff\xfe give two replacement
  // characters. The resulting text no longer holds the original bytes and cannot be used to reopen
  // the file.
  EXPECT_EQ(sorted_names(*entries), (std::vector<std::string>{"bad\uFFFD\uFFFD.txt", "good.txt"}));
  auto text = listing_json(root());
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find(R"("path":")" + root() + "/bad\uFFFD\uFFFD.txt\""), std::string::npos);
}

TEST_F(DirectoryListingTest, AnItemThatVanishesAfterEnumerationIsDropped) {
  for (const char* name : {"a", "b", "c", "d"}) write_text(at(name), "");
  std::vector<std::string> seen;
  // The whole folder is read in the first batch; the first entry removes the others.
  auto listed = for_each_directory_entry(root(), std::nullopt, nullptr, [&](FileEntry&& entry) {
    // Enumeration order is not fixed, so the callback keeps whichever file arrives first and
    // removes the other three. If "c" comes first, then a, b and d are deleted and seen ends as
    // {"c"}. The later names were already enumerated, and their absence must not turn the listing
    // into an error.
    if (seen.empty()) {
      for (const char* name : {"a", "b", "c", "d"}) {
        if (entry.name != name) fs::remove(at(name));
      }
    }
    seen.push_back(entry.name);
  });
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DirectoryListingTest, FolderErrors) {
  write_text(at("file.txt"), "");
  fs::create_directory_symlink(root(), at("self"));
  // Both listing functions must give identical text for each case. The NUL case passes an explicit
  // length of 2, because a plain literal would end at the NUL and leave just the valid root path.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {at("file.txt"), "Path is not a directory"},
      {at("missing"), "Directory does not exist"},
      {"sub/dir", "Path is not absolute: sub/dir"},
      {root() + std::string("\0x", 2), "Path contains a NUL byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list_directory_entries(c.path).error(), c.error) << c.path;
    EXPECT_EQ(read_plugin_directory(c.path).error(), c.error) << c.path;
  }
  // A link to a folder lists the folder.
  EXPECT_EQ(list_directory_entries(at("self"))->size(), 2u);
}

TEST_F(DirectoryListingTest, AccessDeniedFolderAndUnreadableItems) {
  // Mode 0700 shuts other users out completely, while 0744 gives them read without search
  // permission. They can therefore enumerate "x", but reading its metadata fails with error 13.
  fs::create_directory(at("locked"));
  ::chmod(at("locked").c_str(), 0700);
  // Readable but not searchable: names are listed, their metadata cannot be read.
  fs::create_directory(at("names-only"));
  write_text(at("names-only/x"), "");
  ::chmod(at("names-only").c_str(), 0744);

  // The unprivileged user must be able to reach the temporary folder itself, otherwise the errors
  // would come from a parent folder and not from the modes set above.
  if (!testing::unprivileged_can_enter(root())) GTEST_SKIP() << "the temporary folder is private";
  auto out = testing::run_unprivileged([&] {
    std::string text = list_directory_entries(at("locked")).error() + "\n";
    text += read_plugin_directory(at("locked")).error() + "\n";
    text += *json::to_json(*list_directory_entries(at("names-only"))) + "\n";
    text += *json::to_json(*read_plugin_directory(at("names-only")));
    return text;
  });
  // The same unreadable item is treated differently by the two calls: the plain list drops it and
  // succeeds with [], while the plugin read reports it under failures with its path.
  std::string expected = "Failed to read directory: Permission denied (os error 13)\n"
                         "Failed to read directory: Permission denied (os error 13)\n"
                         "[]\n"
                         R"x({"entries":[],"failures":[{"code":"io-error","message":"Permission denied (os error 13)",)x"
                         R"("path":")" + at("names-only/x") + R"("}]})";
  EXPECT_EQ(out, expected);
}

TEST_F(DirectoryListingTest, PluginReadGivesEntriesAndNoFailuresForAPlainFolder) {
  write_text(at("a"), "");
  auto result = read_plugin_directory(root(), "/some/root");
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->entries.size(), 1u);
  // No set of workspace roots is passed here, so the entry stays unmarked even though an active
  // root is given.
  EXPECT_FALSE(result->entries[0].is_workspace);
  EXPECT_TRUE(result->failures.empty());
}

TEST_F(DirectoryListingTest, WorkspaceRootsMarkFolders) {
  fs::create_directory(at("Alpha"));
  write_text(at("Beta"), "");
  WorkspaceRootSet roots{at("Alpha"), at("Beta")};
  // The child flag needs an active root that differs from the entry's own path once a trailing
  // separator is ignored. For Alpha, an active root() gives true, while Alpha itself or no active
  // root gives false.
  struct Case {
    std::optional<std::string> active;
    bool child;
  } cases[] = {
      {at("Alpha") + "/", false},  // the same root, written with a separator
      {at("Alpha"), false},
      {root(), true},
      {at("alpha"), true},  // letter case matters
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto entries = list_directory_entries(root(), c.active, &roots);
    ASSERT_TRUE(entries);
    for (const auto& e : *entries) {
      EXPECT_EQ(e.is_workspace, e.name == "Alpha") << e.name;  // a file is never a workspace
      EXPECT_EQ(e.is_child_workspace, e.name == "Alpha" && c.child) << c.active.value_or("none");
    }
  }
  // An empty set marks nothing, just like no set. Calling front() is valid because the folder
  // still holds Alpha and Beta.
  WorkspaceRootSet empty;
  EXPECT_FALSE(list_directory_entries(root(), std::nullopt, &empty)->front().is_workspace);
}

TEST(WorkspaceRootMatch, TrimmedRootsMatchToo) {
  WorkspaceRootSet roots{"/w/Alpha"};
  EXPECT_TRUE(is_workspace_root("/w/Alpha", &roots));
  // Outer spaces and repeated trailing slashes are dropped before the lookup, so " /w/Alpha// "
  // becomes "/w/Alpha". Letter case is kept, which is why "/w/alpha" does not match.
  EXPECT_TRUE(is_workspace_root(" /w/Alpha// ", &roots));
  EXPECT_FALSE(is_workspace_root("/w/alpha", &roots));
  EXPECT_FALSE(is_workspace_root("/w/Alpha", nullptr));
}

}  // namespace
}  // namespace quorex::files
