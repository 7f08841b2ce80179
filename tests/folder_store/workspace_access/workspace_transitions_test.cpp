#include "folder_store/workspace_access/workspace_transitions.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_access/access_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

class WorkspaceTransitions : public testing::WorkspaceAccessTest {
 protected:
  std::uint64_t generation(WorkspaceRuntime& runtime) {
    auto touched = touch_workspace_runtime(runtime);
    EXPECT_TRUE(touched) << touched.error();
    return touched ? touched->generation : 0;
  }
  bool registered() {
    auto count = access->with_registry([](WorkspaceAccess::Registry& r) { return r.runtimes.size(); });
    return count && *count > 0;
  }
  // A copy of the workspace's folder elsewhere, as a located or renamed root would be.
  Descriptor moved_to(const fs::path& root) {
    fs::create_directories(root);
    fs::copy(bundle_root, root / ".quorex", fs::copy_options::recursive);
    return {descriptor.workspaceId, root.native(), "portable", (root / ".quorex").native()};
  }
};

TEST_F(WorkspaceTransitions, TheStoreStepRunsAfterTheConnectionClosed) {
  auto held = runtime();
  read_once(*held);
  ASSERT_EQ(opened, 1);
  int opened_in_step = -1;
  auto changed = run_descriptor_transition(*access, *held, [&](const Descriptor& old) -> Result<Descriptor> {
    read_once(*held);  // finds the slot empty and opens again
    opened_in_step = opened;
    return old;
  });
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(opened_in_step, 2);

  auto removed = run_removing_transition(*access, held, [&](const Descriptor&) -> Status {
    opened_in_step = opened;
    read_once(*held);
    return fail("refused by the store");
  });
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "refused by the store");
  EXPECT_EQ(opened, opened_in_step + 1);
  EXPECT_TRUE(registered());
}

TEST_F(WorkspaceTransitions, ADescriptorChangeKeepsTheRuntimeUnderItsNewRoot) {
  auto held = runtime();
  read_once(*held);
  const auto gen = generation(*held);
  const auto before = revisions(*held);
  const Descriptor located = moved_to(env.root() / "located");

  auto changed = run_descriptor_transition(*access, *held, [&](const Descriptor&) -> Result<Descriptor> {
    known[descriptor.workspaceId] = located;
    return located;
  });
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(changed->rootPath, located.rootPath);
  EXPECT_EQ(generation(*held), gen + 1);
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
  auto by_new_root = acquire_workspace_runtime(*access, located.rootPath);
  ASSERT_TRUE(by_new_root) << by_new_root.error();
  EXPECT_EQ(by_new_root->get(), held.get());
  auto paths = access->with_registry([](WorkspaceAccess::Registry& r) { return r.paths; });
  ASSERT_TRUE(paths);
  EXPECT_FALSE(paths->contains(workspace_runtime_key(content.native())));
  read_once(*held);
  EXPECT_EQ(opened, 2);  // reopened for the new descriptor
}

TEST_F(WorkspaceTransitions, AChangedWorkspaceIdIsRefusedAndTheRuntimeFollowsTheStore) {
  auto held = runtime();
  const auto gen = generation(*held);
  const Descriptor moved = moved_to(env.root() / "moved");
  Descriptor other = moved;
  other.workspaceId = Uuid::random_v4().to_string();

  auto changed = run_descriptor_transition(*access, *held, [&](const Descriptor&) -> Result<Descriptor> {
    known[descriptor.workspaceId] = moved;  // what the store now says of the old id
    return other;
  });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "A Workspace lifecycle transition cannot change its stable ID");
  auto now = read_workspace_descriptor_copy(*held);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->workspaceId, descriptor.workspaceId);
  EXPECT_EQ(now->rootPath, moved.rootPath);
  EXPECT_EQ(generation(*held), gen + 1);
  EXPECT_TRUE(registered());
}

TEST_F(WorkspaceTransitions, AFailedStoreStepLeavesTheDescriptorTheStoreStillHolds) {
  auto held = runtime();
  const auto gen = generation(*held);
  auto changed = run_descriptor_transition(*access, *held, [&](const Descriptor&) -> Result<Descriptor> {
    return fail("Only a missing local Workspace can be located");
  });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "Only a missing local Workspace can be located");
  EXPECT_EQ(generation(*held), gen);
}

TEST_F(WorkspaceTransitions, ASuccessfulRemovalEndsTheRegistration) {
  auto held = runtime();
  read_once(*held);
  ASSERT_TRUE(run_removing_transition(*access, held, [](const Descriptor&) -> Status { return {}; }));
  EXPECT_FALSE(registered());
  auto again = access->with_registry([](WorkspaceAccess::Registry& r) { return r.paths.size() + r.order.size(); });
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0u);
}

TEST_F(WorkspaceTransitions, MarkingMissingNeedsTheRootGone) {
  auto held = runtime();
  auto refused = mark_workspace_missing_transition(*access, descriptor.workspaceId, store);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Workspace root is still available");
  auto unknown = remove_workspace_transition(*access, Uuid::random_v4().to_string(), store);
  EXPECT_FALSE(unknown);
}

TEST_F(WorkspaceTransitions, RefreshFollowsARenamedRootAndDropsAForgottenWorkspace) {
  auto held = runtime();
  read_once(*held);
  const Descriptor renamed = moved_to(env.root() / "renamed");
  known[descriptor.workspaceId] = renamed;
  ASSERT_TRUE(refresh_workspace_runtimes(*access));
  auto now = read_workspace_descriptor_copy(*held);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->rootPath, renamed.rootPath);
  EXPECT_TRUE(registered());

  read_once(*held);
  const int before = opened;
  known[descriptor.workspaceId] = std::nullopt;
  ASSERT_TRUE(refresh_workspace_runtimes(*access));
  EXPECT_FALSE(registered());
  read_once(*held);  // the slot was emptied
  EXPECT_EQ(opened, before + 1);
}

}  // namespace
}  // namespace quorex::folder_store
