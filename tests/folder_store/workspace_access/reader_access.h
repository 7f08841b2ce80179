/*
 * Connects a WorkspaceAccess to callbacks that answer from an in-memory map of descriptors, so
 * reader tests pass through path lookup, opening of connections and snapshot building. SetUp
 * enters the fixture's own bundle, and add_workspace creates further ones on disk and enters them
 * in the same map. The callbacks search the map on each call, so a workspace added in the middle
 * of a test is found by the next lookup that reaches them.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::testing {

// The fixture's bundle, and any further ones made here, reached through a real
// `WorkspaceAccess` whose connections open the bundles' own metadata.db files.
class ReaderAccessTest : public WorkspaceTest {
 protected:
  std::map<std::string, workspace::WorkspaceDescriptor> workspaces;  // by canonical root
  // The callbacks capture the fixture itself, so a copy of this pointer must not be used for
  // lookups once the fixture is gone.
  std::shared_ptr<folder_store::WorkspaceAccess> access;

  void SetUp() override {
    WorkspaceTest::SetUp();
    if (HasFatalFailure()) return;
    // weakly_canonical resolves links and dots and also accepts a path whose end does not exist.
    // Lookups apply it as well, so different spellings of a root meet at one key.
    workspaces[fs::weakly_canonical(descriptor.rootPath).native()] = descriptor;
    folder_store::WorkspaceStoreCallbacks callbacks{
        .resolve_workspace_path = [this](const std::string& path)
            -> Result<std::optional<workspace::WorkspaceDescriptor>> {
          // Only the root itself matches. A path to a file inside a workspace finds nothing, as no
          // parent folder is tried.
          auto found = workspaces.find(fs::weakly_canonical(path).native());
          // An unknown path is a success that holds nothing, which keeps it apart from a failed
          // lookup.
          if (found == workspaces.end()) return std::optional<workspace::WorkspaceDescriptor>();
          return std::optional(found->second);
        },
        .resolve_workspace_id = [this](const std::string& id) -> Result<std::optional<workspace::WorkspaceDescriptor>> {
          // The map is keyed by root, so finding an id means walking through the entries.
          for (const auto& [root, d] : workspaces) {
            if (d.workspaceId == id) return std::optional(d);
          }
          return std::optional<workspace::WorkspaceDescriptor>();
        },
        .build_open_snapshot = [](const workspace::WorkspaceDescriptor& d, const workspace::WorkspaceRevisions& r,
                                  sqlite::Database& db) -> Result<workspace::WorkspaceOpenSnapshot> {
          // Only the descriptor, revisions and properties are filled in; the other fields, such as
          // files and notes, keep their defaults.
          workspace::WorkspaceOpenSnapshot snapshot;
          snapshot.descriptor = d;
          snapshot.revisions = r;
          snapshot.properties = QX_TRY(folder_store::load_property_definitions(db));
          return snapshot;
        },
    };
    auto steps = [](const std::string&) {
      return folder_store::WorkspaceConnectionSteps{
          .open = [](const workspace::WorkspaceDescriptor& d) -> Result<sqlite::Database> {
            auto bundle = folder_store::structured::open_structured_folder_database(d.storageRoot);
            if (!bundle) return fail(folder_store::structured::structured_error_text(bundle.error()));
            // Only the connection leaves the lambda; the rest of the opened bundle ends with the
            // local variable.
            return std::move(bundle->bundle.connection);
          },
          .prepare = [](const workspace::WorkspaceDescriptor&, sqlite::Database&) -> Status { return {}; },
      };
    };
    access = std::make_shared<folder_store::WorkspaceAccess>(folder_store::WorkspaceAccess::StoreParts{},
                                                             std::move(callbacks), steps);
  }

  // A second portable bundle in `name`, with its own connection for setting it up.
  std::pair<workspace::WorkspaceDescriptor, sqlite::Database> add_workspace(const std::string& name) {
    const fs::path root = env.root() / name;
    const fs::path staging = env.root() / (".stage-" + name);
    fs::create_directories(root);
    fs::create_directories(staging);
    const Uuid id = Uuid::random_v4();
    auto created = folder_store::structured::create_structured_folder_database(
        {.saved_views = {},
         .display_name = std::nullopt,
         .staging_root = staging,
         .folder_id = id,
         .store_generation = Uuid::random_v4(),
         .created_at_unix_ms = 1'700'000'000'000,
         .header = std::nullopt,
         .final_root = root / ".quorex"});
    EXPECT_TRUE(created) << created.error().message();
    // The bundle is opened again from its final place, so the caller's connection is separate from
    // those that access opens on the same bundle.
    auto bundle = folder_store::structured::open_structured_folder_database(root / ".quorex");
    EXPECT_TRUE(bundle);
    workspace::WorkspaceDescriptor d{id.to_string(), root.native(), "portable", (root / ".quorex").native()};
    // From here on the callbacks can resolve the new workspace, by its root and by its id.
    workspaces[fs::weakly_canonical(d.rootPath).native()] = d;
    return {d, std::move(bundle->bundle.connection)};
  }
};

}  // namespace quorex::testing
