/*
 * Builds a WorkspaceAccess over the bundle of the base fixture, with open snapshots put together
 * from real property configs and time read from a member. SetUp installs callbacks that read the
 * fixture's members at each call, so tests change the registered bundles or the time without
 * rebuilding the access. A second bundle can be made beside the first, registered or not, with a
 * connection of its own for commits that bypass the runtimes.
 */
#pragma once

// The fixture's bundle as a runtime reaches it: a Workspace access whose store callbacks know
// the bundles the test registers, on a clock the test moves.

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/property_values.h"

namespace quorex::testing {

using workspace::WorkspaceDescriptor;

class BundleAccessTest : public BundleValuesTest {
 protected:
  using Clock = std::chrono::steady_clock;
  // A default time_point is the clock's epoch; the extra hour leaves room to subtract up to an
  // hour without going below it.
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  std::map<std::string, workspace::WorkspaceDescriptor> known;  // by workspace id
  int snapshot_builds = 0;
  std::shared_ptr<folder_store::WorkspaceAccess> access;

  void SetUp() override {
    BundleValuesTest::SetUp();
    // Must come before the registration, because the map's key is taken from the descriptor.
    descriptor.workspaceId = folder_id().to_string();
    known[descriptor.workspaceId] = descriptor;
    folder_store::WorkspaceStoreCallbacks callbacks;
    callbacks.resolve_workspace_id = [this](const std::string& id) -> Result<std::optional<WorkspaceDescriptor>> {
      auto found = known.find(id);
      if (found == known.end()) return std::nullopt;
      return found->second;
    };
    callbacks.resolve_workspace_path = [this](const std::string& path) -> Result<std::optional<WorkspaceDescriptor>> {
      for (const auto& [id, known_descriptor] : known) {
        // weakly_canonical resolves links in the part of the path that exists and accepts a
        // missing tail, so two spellings of one folder match.
        if (fs::weakly_canonical(known_descriptor.rootPath) == fs::weakly_canonical(path)) return known_descriptor;
      }
      return std::nullopt;
    };
    callbacks.build_open_snapshot = [this](const WorkspaceDescriptor& built_for,
                                           const workspace::WorkspaceRevisions& revisions,
                                           sqlite::Database& connection) -> Result<workspace::WorkspaceOpenSnapshot> {
      // Counted on entry, so a build that fails further down counts too.
      ++snapshot_builds;
      workspace::WorkspaceOpenSnapshot snapshot;
      snapshot.descriptor = built_for;
      snapshot.storageMode = built_for.storageMode;
      auto globals = QX_TRY(workspace::build_global_tag_options(store));
      snapshot.properties = QX_TRY(folder_store::load_property_configs(connection, std::move(globals)));
      // The caller's revisions are kept as given, not read again from the connection.
      snapshot.revisions = revisions;
      return snapshot;
    };
    auto steps = [](const std::string&) {
      return folder_store::WorkspaceConnectionSteps{
          .open = [](const WorkspaceDescriptor& d) -> Result<sqlite::Database> {
            auto opened = folder_store::structured::open_structured_folder_database(d.storageRoot);
            if (!opened) return fail(folder_store::structured::structured_error_text(opened.error()));
            return std::move(opened->bundle.connection);
          },
          .prepare = [](const WorkspaceDescriptor&, sqlite::Database&) -> Status { return {}; }};
    };
    access = std::make_shared<folder_store::WorkspaceAccess>(folder_store::WorkspaceAccess::StoreParts{},
                                                             std::move(callbacks), steps, [this] { return now; });
  }

  // A second bundle in `<name>/.quorex`, known to the access when `registered`; its
  // connection is returned for the test's own commits.
  sqlite::Database other_bundle(const std::string& name, workspace::WorkspaceDescriptor& made, bool registered) {
    fs::path root = env.root() / name;
    auto opened = make_portable_bundle(root, env.root() / (".stage-" + name));
    EXPECT_TRUE(opened) << opened.error();
    sqlite::Database other = std::move(*opened);
    auto id = other.query_row<std::string>("SELECT folder_id FROM workspace_state");
    // The id is read from the new bundle itself, and the descriptor is filled in even when
    // unregistered, so a test can add it to the map later.
    made = {std::get<0>(id.value()), root.native(), "portable", (root / ".quorex").native()};
    if (registered) known[made.workspaceId] = made;
    return other;
  }
};

}  // namespace quorex::testing
