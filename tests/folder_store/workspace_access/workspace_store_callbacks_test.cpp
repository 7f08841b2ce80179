#include "folder_store/workspace_access/workspace_store_callbacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "folder_store/workspace_access/workspace_bundle_fixture.h"

namespace quorex::folder_store {
namespace {

class WorkspaceStoreCallbacksTest : public testing::WorkspaceBundleTest {};

TEST_F(WorkspaceStoreCallbacksTest, TheCallbacksResolveOpenAndLoadAWorkspace) {
  const WorkspaceDescriptor local = local_workspace();
  const WorkspaceStoreCallbacks callbacks = make_workspace_store_callbacks(store);
  const WorkspaceConnectionSteps steps = make_workspace_connection_steps(store);

  auto by_path = callbacks.resolve_workspace_path(content.native());
  ASSERT_TRUE(by_path && *by_path) << (by_path ? "none" : by_path.error());
  EXPECT_EQ((*by_path)->storageRoot, local.storageRoot);
  auto by_id = callbacks.resolve_workspace_id(local.workspaceId);
  ASSERT_TRUE(by_id && *by_id);
  EXPECT_EQ((*by_id)->rootPath, local.rootPath);

  auto db = steps.open(**by_path);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(steps.prepare(**by_path, *db));
  auto snapshot = callbacks.build_open_snapshot(**by_path, WorkspaceRevisions{1, 1, 1, 1, 1}, *db);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->descriptor.workspaceId, local.workspaceId);
}

TEST_F(WorkspaceStoreCallbacksTest, TheCallbacksDoNotKeepTheStoreAlive) {
  const WorkspaceDescriptor local = local_workspace();
  const WorkspaceStoreCallbacks callbacks = make_workspace_store_callbacks(store);
  const WorkspaceConnectionSteps steps = make_workspace_connection_steps(store);
  // The published access service holds callbacks of its own.
  mark_folder_store_ready(store);
  ASSERT_TRUE(require_workspace_access(store));
  std::weak_ptr<ProfileStoreLock> profile = store.profile;
  store = {};
  EXPECT_TRUE(profile.expired());

  const std::string gone = "Folder Store is no longer available";
  auto by_path = callbacks.resolve_workspace_path(local.rootPath);
  ASSERT_FALSE(by_path);
  EXPECT_EQ(by_path.error(), gone);
  auto by_id = callbacks.resolve_workspace_id(local.workspaceId);
  ASSERT_FALSE(by_id);
  EXPECT_EQ(by_id.error(), gone);
  auto db = steps.open(local);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), gone);
}

}  // namespace
}  // namespace quorex::folder_store
