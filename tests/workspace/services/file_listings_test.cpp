/*
 * Checks two listings of a workspace folder that draw on different sources. One filters catalog
 * members by parent folder; the other reads the disk and takes ids from the catalog where it can.
 * The tests fill the fixture's database or folder first, then compare names, ids or error text.
 */
#include "workspace/services/file_listings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
namespace fs = std::filesystem;

class FileListings : public testing::WorkspaceTest {
 protected:
  std::vector<std::string> names(const Result<std::vector<WorkspaceFile>>& files) {
    // EXPECT is used because ASSERT needs a void function; a failed listing is reported and yields
    // an empty vector.
    EXPECT_TRUE(files) << files.error();
    std::vector<std::string> out;
    if (files) {
      for (const auto& f : *files) out.push_back(f.filename);
    }
    return out;
  }
};

TEST_F(FileListings, MembersAreFilteredByParent) {
  member("sub/file.txt");
  member("B.txt");
  member("a.txt");
  member("C.txt");
  commit(structured::mutation::SetMemberLifecycle{member("gone.txt"), structured::MemberLifecycle::Missing});

  struct Case {
    fs::path folder;
    std::vector<std::string> expected;
  };
  // A doubled trailing slash and sub/../sub both reach sub. The root gives direct children without
  // the Missing gone.txt, in byte order, so C.txt precedes a.txt.
  const Case cases[] = {
      {content / "sub", {"file.txt"}},
      {content.native() + "/sub//", {"file.txt"}},
      {content, {"B.txt", "C.txt", "a.txt"}},
      {content / "sub" / ".." / "sub", {"file.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(list_workspace_files_in_dir(db, descriptor, c.folder)), c.expected) << c.folder;
  // The second path starts with the root as text but leaves it once .. is resolved.
  for (const fs::path& outside : {env.root() / "other", content / ".." / "other", fs::path("sub")}) {
    auto refused = list_workspace_files_in_dir(db, descriptor, outside);
    ASSERT_FALSE(refused) << outside;
    EXPECT_EQ(refused.error(), "Directory is not inside the Workspace Folder root");
  }
}

TEST_F(FileListings, TheBriefListingShowsTheDiskWithMemberIds) {
  file("B.txt");
  file("a.txt");
  file("C.txt");
  file(".hidden");
  file("gone.txt");
  fs::create_directory(content / "dir");
  fs::create_directory_symlink(content / "dir", content / "dir-link");
  fs::create_symlink(content / "nowhere", content / "dangling");
  const Uuid a = member("a.txt");
  commit(structured::mutation::SetMemberLifecycle{member("gone.txt"), structured::MemberLifecycle::Missing});

  auto first = list_workspace_files_brief(db, descriptor);
  auto second = list_workspace_files_brief(db, descriptor);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  std::vector<std::string> order;
  for (const FileBrief& brief : *first) order.push_back(brief.filename + (brief.isDir ? "/" : ""));
  // Order here ignores case. The hidden file is dropped, a link to a directory counts as one, and
  // the dangling link and the Missing member's file stay listed.
  EXPECT_EQ(order, (std::vector<std::string>{"a.txt", "B.txt", "C.txt", "dangling", "dir/", "dir-link/", "gone.txt"}));
  for (std::size_t i = 0; i < first->size(); ++i) {
    const FileBrief& brief = (*first)[i];
    EXPECT_EQ(brief.path, (content / brief.filename).native());
    if (brief.filename == "a.txt") {
      EXPECT_EQ(brief.id, a.to_string());
      EXPECT_EQ((*second)[i].id, a.to_string());
    } else {
      // Entries without an active member, gone.txt included, get a different id on each call.
      EXPECT_NE(brief.id, (*second)[i].id) << brief.filename;
    }
  }

  descriptor.rootPath = (content / "a.txt").native();
  EXPECT_EQ(list_workspace_files_brief(db, descriptor).error(), "Path is not a directory");
  descriptor.rootPath = (content / "none").native();
  EXPECT_EQ(list_workspace_files_brief(db, descriptor).error(), "Workspace directory does not exist");
}

}  // namespace
}  // namespace quorex::workspace
