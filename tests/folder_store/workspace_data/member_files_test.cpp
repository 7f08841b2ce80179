/*
 * Checks that the file listing built from the folder database holds active members only, ordered
 * by the bytes of the file name, with full paths.
 */
#include "folder_store/workspace_data/member_files.h"

#include <gtest/gtest.h>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;

class MemberFiles : public testing::WorkspaceTest {};

TEST_F(MemberFiles, ActiveMembersAreListedByNameBytes) {
  const Uuid sub = member("sub/file.txt");
  member("B.txt");
  member("a.txt");
  member("C.txt");
  // Has a row but is marked missing, so it must not be listed.
  commit(structured::mutation::SetMemberLifecycle{member("gone.txt"), structured::MemberLifecycle::Missing});

  auto all = list_workspace_files(db, descriptor);
  ASSERT_TRUE(all) << all.error();
  std::vector<std::string> names;
  for (const auto& f : *all) names.push_back(f.filename);
  // Byte order puts B (0x42) and C (0x43) before a (0x61), where an order ignoring case would
  // start with a.txt.
  EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "C.txt", "a.txt", "file.txt"}));
  const WorkspaceFile& nested = all->back();
  EXPECT_EQ(nested.id, sub.to_string());
  EXPECT_EQ(nested.path, content.native() + "/sub/file.txt");
  EXPECT_EQ(nested.status, "active");
  EXPECT_FALSE(nested.isDir);
}

}  // namespace
}  // namespace quorex::workspace
