/*
 * Lists the keys and runtimes of a workspace registry and picks out the idle ones, under a clock
 * that the test sets by hand. Runtimes are registered and touched at chosen moments, then the
 * clock is put to 1000 s and the registry is examined inside with_registry.
 */
#include "folder_store/workspace_access/registry_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "support/home_env.h"

namespace quorex::folder_store {
namespace {

using namespace std::chrono_literals;

class RegistrySteps : public ::testing::Test {
 protected:
  testing::HomeEnv env;
  std::chrono::steady_clock::time_point clock_now{};
  // Callbacks and steps stay empty because the test asks for no connection. The clock lambda reads
  // clock_now at each call, so an assignment takes effect at once.
  std::shared_ptr<WorkspaceAccess> access = std::make_shared<WorkspaceAccess>(
      WorkspaceAccess::StoreParts{}, WorkspaceStoreCallbacks{},
      [](const std::string&) { return WorkspaceConnectionSteps{}; }, [this] { return clock_now; });

  // A runtime registered now, last used `ago` before the check at 1000 s.
  std::shared_ptr<WorkspaceRuntime> registered(const std::string& id, std::chrono::steady_clock::duration ago) {
    // For 300 s the clock reads 700 s during both the registration and the touch.
    clock_now = std::chrono::steady_clock::time_point{1000s - ago};
    auto runtime = get_or_create_workspace_runtime(
        *access, WorkspaceDescriptor{id, (env.root() / id).native(), "local", (env.root() / ".b" / id).native()});
    EXPECT_TRUE(runtime) << runtime.error();
    auto touched = touch_workspace_runtime(**runtime);
    EXPECT_TRUE(touched) << touched.error();
    return *runtime;
  }
};

TEST_F(RegistrySteps, IdleRuntimesAreThoseUnusedForTheLimitOrLongerAndAPoisonedOneStays) {
  // At a limit of 300 s, an age of 300 s is idle, 299 s is not, and one nanosecond more than 300 s
  // is. The third runtime is far older but gets poisoned.
  registered("b0000000-0000-4000-8000-000000000001", 300s);
  registered("b0000000-0000-4000-8000-000000000002", 299s);
  auto poisoned = registered("b0000000-0000-4000-8000-000000000003", 900s);
  registered("b0000000-0000-4000-8000-000000000004", 300s + 1ns);
  // An exception that leaves the callback poisons the runtime's state. It also passes on through
  // with_state, so it has to be caught here.
  try {
    (void)poisoned->with_state([](WorkspaceRuntime::State&) { throw std::runtime_error("holder failed"); });
  } catch (const std::runtime_error&) {
  }
  // This comes after the last registration, because registered() sets the clock too.
  clock_now = std::chrono::steady_clock::time_point{1000s};
  auto idle =
      access->with_registry([&](WorkspaceAccess::Registry& registry) { return idle_runtime_keys(registry, 300s); });
  ASSERT_TRUE(idle) << idle.error();
  EXPECT_EQ(*idle, (std::vector<std::string>{"b0000000-0000-4000-8000-000000000001",
                                             "b0000000-0000-4000-8000-000000000004"}));

  auto keys = access->with_registry([](WorkspaceAccess::Registry& registry) { return snapshot_registry_keys(registry); });
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 4u);
  EXPECT_EQ(keys->front(), "b0000000-0000-4000-8000-000000000001");
  auto runtimes =
      access->with_registry([](WorkspaceAccess::Registry& registry) { return snapshot_registered_runtimes(registry); });
  ASSERT_TRUE(runtimes);
  ASSERT_EQ(runtimes->size(), 4u);
  // The plain snapshots leave nobody out: the poisoned runtime is still the third of four.
  EXPECT_EQ((*runtimes)[2], poisoned);
}

}  // namespace
}  // namespace quorex::folder_store
