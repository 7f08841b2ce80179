/*
 * Checks when a workspace runtime is dropped from the registry, and that reading an open snapshot
 * runs that sweep before it answers. Tests move now by hand instead of sleeping, and a runtime's
 * idle time counts from its last touch. An idle runtime still stays registered while someone holds
 * a reference to it or its writer lock.
 */
#include "folder_store/workspace_access/idle_sweep.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_access/bundle_access_fixture.h"
#include "folder_store/workspace_access/open_snapshot.h"
#include "folder_store/workspace_access/registry_steps.h"

namespace quorex::folder_store {
namespace {

using namespace std::chrono_literals;

class IdleSweep : public testing::BundleAccessTest {
 protected:
  // A second workspace, so that one sweep can drop a runtime while it keeps another. SetUp fills
  // in the descriptor through other_bundle.
  workspace::WorkspaceDescriptor other;
  sqlite::Database other_db;

  void SetUp() override {
    BundleAccessTest::SetUp();
    other_db = other_bundle("other", other, true);
  }

  // The returned pointer itself counts as holding the runtime, so a test that wants it evicted
  // must let the pointer go first.
  std::shared_ptr<WorkspaceRuntime> acquire(const std::string& id) {
    auto runtime = acquire_workspace_runtime_by_id(*access, id);
    EXPECT_TRUE(runtime) << runtime.error();
    return runtime.value_or(nullptr);
  }
  // Looks in the map without acquiring, because acquire would register the runtime again and hide
  // an eviction.
  bool registered(const std::string& id) {
    return access->with_registry([&](WorkspaceAccess::Registry& r) { return r.runtimes.contains(id); }).value();
  }
};

TEST_F(IdleSweep, IdleMeansAtLeastTheIdlePeriodSinceTheLastUse) {
  auto runtime = acquire(descriptor.workspaceId);
  ASSERT_TRUE(touch_workspace_runtime(*runtime));
  // The bound is inclusive: 1 ns short of 300 s is not yet idle, exactly 300 s is.
  now += 300s - 1ns;
  EXPECT_FALSE(runtime_idle_key(WorkspaceAccess::kIdlePeriod, "key", *runtime));
  now += 1ns;
  EXPECT_EQ(runtime_idle_key(WorkspaceAccess::kIdlePeriod, "key", *runtime), "key");
}

TEST_F(IdleSweep, KeepsAHeldRuntimeAndDropsAnIdleOne) {
  auto held = acquire(descriptor.workspaceId);
  ASSERT_TRUE(touch_workspace_runtime(*held));
  {
    // The reference ends with this block, which leaves the runtime registered but unheld.
    auto idle = acquire(other.workspaceId);
    ASSERT_TRUE(touch_workspace_runtime(*idle));
  }
  now += 299s;
  ASSERT_TRUE(evict_idle_workspace_runtimes(*access));
  EXPECT_TRUE(registered(descriptor.workspaceId));
  EXPECT_TRUE(registered(other.workspaceId));

  // Both runtimes are now 300 s past their touch, so only the reference in held tells them apart.
  now += 1s;
  ASSERT_TRUE(evict_idle_workspace_runtimes(*access));
  EXPECT_FALSE(registered(other.workspaceId));
  // Dropping the held one would put a second runtime on its bundle beside it.
  EXPECT_TRUE(registered(descriptor.workspaceId));
  EXPECT_EQ(acquire(descriptor.workspaceId), held);

  auto paths = access->with_registry([&](WorkspaceAccess::Registry& r) { return r.paths; }).value();
  // The path index must lose the evicted id as well, or a path would still lead to a runtime that
  // is no longer registered.
  for (const auto& [key, id] : paths) EXPECT_NE(id, other.workspaceId) << key;
}

TEST_F(IdleSweep, KeepsARuntimeWhoseLockIsHeldWithoutAReference) {
  auto runtime = acquire(descriptor.workspaceId);
  auto writing = runtime->writer.lock();
  ASSERT_TRUE(writing);
  // Gives up the test's reference, so the writer lock is the only remaining sign of use.
  runtime.reset();
  now += 1h;
  ASSERT_TRUE(evict_idle_workspace_runtimes(*access));
  EXPECT_TRUE(registered(descriptor.workspaceId));
  writing->release();
  ASSERT_TRUE(evict_idle_workspace_runtimes(*access));
  EXPECT_FALSE(registered(descriptor.workspaceId));
}

TEST_F(IdleSweep, OpenSnapshotSweepsThenAnswersFromTheCache) {
  {
    auto idle = acquire(other.workspaceId);
    ASSERT_TRUE(touch_workspace_runtime(*idle));
  }
  now += 300s;
  // A bad selector still sweeps first.
  struct Case {
    std::optional<std::string> path, id;
  };
  // Both selectors, neither, a blank path and an empty id. Blank text counts as absent, so the
  // last three all amount to no selector.
  const Case bad[] = {{content.native(), descriptor.workspaceId},
                      {std::nullopt, std::nullopt},
                      {" \t", std::nullopt},
                      {std::nullopt, ""}};
  for (const Case& c : bad) {
    auto refused = read_workspace_open_snapshot(*access, {c.path, c.id});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Open Workspace runtime requires exactly one path or workspaceId");
  }
  EXPECT_FALSE(registered(other.workspaceId));

  auto first = read_workspace_open_snapshot(*access, {std::nullopt, " " + descriptor.workspaceId + "\n"});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->descriptor.workspaceId, descriptor.workspaceId);
  auto by_path = read_workspace_open_snapshot(*access, {"  " + content.native(), std::nullopt});
  ASSERT_TRUE(by_path) << by_path.error();
  // The path leads to the same runtime as the id, so the second read reuses the snapshot built for
  // the first.
  EXPECT_EQ(snapshot_builds, 1);
  EXPECT_EQ(by_path->revisions.snapshot, first->revisions.snapshot);

  auto runtime = acquire(descriptor.workspaceId);
  // A recorded change makes the cached snapshot out of date, so the next read builds a second one
  // with a higher revision.
  ASSERT_TRUE(record_workspace_change(*runtime, WorkspaceChangeKind::Catalog));
  auto rebuilt = read_workspace_open_snapshot(*access, {std::nullopt, descriptor.workspaceId});
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_EQ(snapshot_builds, 2);
  EXPECT_GT(rebuilt->revisions.snapshot, first->revisions.snapshot);

  auto unknown = read_workspace_open_snapshot(*access, {std::nullopt, " nowhere "});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Workspace 'nowhere' is not registered");
}

}  // namespace
}  // namespace quorex::folder_store
