#include "folder_store/folder_registry.h"

#include <gtest/gtest.h>

#include "folder_store/registered_folders.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::current_path;
using testing::register_folder;

class FolderRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(home.path());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  testing::TempDir home;
  FolderStore store;
};

TEST_F(FolderRegistryTest, ListsStructuredRootsInPathOrderWithoutProfileConfiguredFolders) {
  std::string b = register_folder(store, "/data/b", "structured-portable");
  std::string a = register_folder(store, "/data/a");
  register_folder(store, "/data/plain", "profile-configured");
  auto roots = list_structured_folder_roots(store).value();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].root_path, "/data/a");
  EXPECT_EQ(roots[0].name, "a");
  EXPECT_EQ(roots[0].folder_id.to_string(), a);
  EXPECT_EQ(roots[0].storage_mode, StorageMode::Local);
  EXPECT_EQ(roots[1].folder_id.to_string(), b);
  EXPECT_EQ(roots[1].storage_mode, StorageMode::Portable);
}

TEST_F(FolderRegistryTest, ForgettingRetiresTheFolderRecordsTheOperationAndUpdatesTheIndex) {
  std::string id = register_folder(store, "/data/ws");
  ASSERT_TRUE(rebuild_structured_root_index(store));
  ASSERT_TRUE(snapshot_structured_root_index(store).contains("/data/ws"));
  auto before = read_profile_state(store).value().commit_revision;

  ASSERT_TRUE(forget_workspace(store, parse_uuid(id).value(), 99));
  EXPECT_EQ(current_path(store, id), std::nullopt);
  EXPECT_FALSE(snapshot_structured_root_index(store).contains("/data/ws"));
  EXPECT_EQ(read_profile_state(store).value().commit_revision, before + 1);
  auto facts = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::tuple<std::string, std::int64_t>> {
    auto lifecycle = profile.connection.query_row<std::string>("SELECT lifecycle FROM folders WHERE folder_id = ?1", id);
    auto operations = profile.connection.query_row<std::int64_t>(
        "SELECT COUNT(*) FROM folder_operations o JOIN folder_operation_folders f USING (operation_id)"
        " WHERE f.folder_id = ?1 AND o.kind = 'forget-workspace' AND o.terminal_state = 'completed'",
        id);
    return std::make_tuple(std::get<0>(*lifecycle), std::get<0>(*operations));
  });
  EXPECT_EQ(facts.value(), std::make_tuple(std::string("retired"), std::int64_t{1}));
}

TEST_F(FolderRegistryTest, ForgettingRefusesOtherBindingsAndUnknownFolders) {
  std::string plain = register_folder(store, "/data/plain", "profile-configured");
  EXPECT_EQ(forget_workspace(store, parse_uuid(plain).value(), 1).error().message(),
            "invalid profile store: Forget Workspace requires a Structured Folder binding");
  EXPECT_EQ(current_path(store, plain), "/data/plain");
  EXPECT_FALSE(forget_workspace(store, Uuid::random_v4(), 1));
}

}  // namespace
}  // namespace quorex::folder_store
