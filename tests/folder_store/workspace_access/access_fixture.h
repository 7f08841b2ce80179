/*
 * Gives tests a WorkspaceAccess whose callbacks answer from a map in memory while its connections
 * open a real bundle on disk. SetUp registers the base fixture's descriptor, then hands over
 * lambdas that hold the fixture's address, so a test can edit the map and the next lookup sees the
 * edit. The helpers go through the access: they acquire a runtime, then read its revisions or
 * check its connection out.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::testing {

// Workspace access over the fixture's real portable bundle. The store's answers are a map the
// test changes as the store would; every connection the runtimes open is counted.
class WorkspaceAccessTest : public WorkspaceTest {
 protected:
  using Descriptor = workspace::WorkspaceDescriptor;

  // An id mapped to nullopt answers like an id that is absent, and the lookup by path skips it.
  std::map<std::string, std::optional<Descriptor>> known;  // by workspace id
  std::atomic<int> opened{0};
  std::shared_ptr<folder_store::WorkspaceAccess> access;

  void SetUp() override {
    WorkspaceTest::SetUp();
    known[descriptor.workspaceId] = descriptor;
    folder_store::WorkspaceStoreCallbacks callbacks;
    callbacks.resolve_workspace_path = [this](const std::string& path) -> Result<std::optional<Descriptor>> {
      // Both paths go through workspace_runtime_key, so a match rests on the key and not on how
      // the path was spelled.
      const std::string key = folder_store::workspace_runtime_key(path);
      for (const auto& [id, found] : known) {
        if (found && folder_store::workspace_runtime_key(found->rootPath) == key) return found;
      }
      return std::nullopt;
    };
    callbacks.resolve_workspace_id = [this](const std::string& id) -> Result<std::optional<Descriptor>> {
      auto found = known.find(id);
      if (found == known.end()) return std::nullopt;
      return found->second;
    };
    callbacks.build_open_snapshot = [](const Descriptor&, const workspace::WorkspaceRevisions&,
                                       sqlite::Database&) -> Result<workspace::WorkspaceOpenSnapshot> {
      return fail("no snapshot in these tests");
    };
    auto factory = [this](const std::string&) {
      folder_store::WorkspaceConnectionSteps steps;
      steps.open = [this](const Descriptor& d) -> Result<sqlite::Database> {
        auto bundle = folder_store::structured::open_structured_folder_database(d.storageRoot);
        if (!bundle) return fail(folder_store::structured::structured_error_text(bundle.error()));
        // Counted after the failure return, so a failed open leaves the number unchanged.
        ++opened;
        return std::move(bundle->bundle.connection);
      };
      steps.prepare = [](const Descriptor&, sqlite::Database&) -> Status { return {}; };
      return steps;
    };
    // The lambdas point into this fixture, so a copy of the access must not be used after the
    // fixture is gone.
    access = std::make_shared<folder_store::WorkspaceAccess>(folder_store::WorkspaceAccess::StoreParts{},
                                                             std::move(callbacks), factory);
  }

  std::shared_ptr<folder_store::WorkspaceRuntime> runtime() {
    auto acquired = folder_store::acquire_workspace_runtime(*access, content.native());
    // EXPECT, since a failing ASSERT returns void and cannot stand in a function with a result;
    // the caller gets nullptr instead.
    EXPECT_TRUE(acquired) << acquired.error();
    return acquired ? *acquired : nullptr;
  }

  // Checks the connection out once, as a reader would.
  void read_once(folder_store::WorkspaceRuntime& runtime) {
    auto touched = folder_store::touch_workspace_runtime(runtime);
    ASSERT_TRUE(touched) << touched.error();
    auto lease = folder_store::check_out_workspace_connection(runtime, *touched);
    ASSERT_TRUE(lease) << lease.error();
  }

  workspace::WorkspaceRevisions revisions(folder_store::WorkspaceRuntime& runtime) {
    auto read = folder_store::read_workspace_revisions(runtime);
    EXPECT_TRUE(read) << read.error();
    return read ? *read : workspace::WorkspaceRevisions{};
  }
};

}  // namespace quorex::testing
