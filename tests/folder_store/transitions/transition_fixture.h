/*
 * Gives transition tests a store in a temporary home, builders for folders in a known state, and
 * readers for what a transition left behind. A test usually builds its folder with make_portable()
 * or bound_portable(), calls run(), and then looks at binding(), journal() and leftovers(). The
 * readers query the store's own connection through with_profile_store(), so they see the rows as
 * the transition code wrote them.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/transitions/folder_transition.h"
#include "support/home_env.h"

namespace quorex::testing {

// The defaulted comparison covers all the fields, so a test can compare whole rows at once.
struct JournalRow {
  std::string kind;
  std::string phase;
  std::string terminal_state;  // "" while open
  std::string payload;
  // True when folder_operation_folders has a row for the operation.
  bool linked = false;
  friend bool operator==(const JournalRow&, const JournalRow&) = default;
};

// A Folder Store in temporary home and XDG folders, with real bundles made by the creation code.
class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  // The hook is set by a free function and outlives the store. A test that leaves early on a
  // failed ASSERT would otherwise pass its hook on to the next one.
  void TearDown() override { folder_store::set_folder_transition_stop_hook({}); }

  void open() {
    auto opened = folder_store::open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  // Drops the store and loads profile.db again, as a new start would.
  void reload() {
    // Lets go of the old store before the same profile.db is loaded again.
    store = {};
    auto loaded = folder_store::load_folder_store(env.home(), env.home() / "data" / "profile.db");
    ASSERT_TRUE(loaded) << loaded.error().message();
    store = std::move(*loaded);
  }

  // A folder with a new portable bundle (and a note); answers the bundle's Folder ID.
  Uuid make_portable(const std::filesystem::path& folder) {
    const Uuid id = Uuid::random_v4();
    // The staging folder has no dash after its name, so leftovers(), which looks for ".stage-",
    // does not count it.
    std::filesystem::create_directories(folder / ".stage");
    folder_store::structured::StructuredFolderCreation creation;
    creation.staging_root = folder / ".stage";
    creation.folder_id = id;
    creation.store_generation = Uuid::random_v4();
    creation.created_at_unix_ms = 1;
    creation.final_root = folder / ".quorex";
    auto created = folder_store::structured::create_structured_folder_database(creation);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(created) << created.error().message();
    std::filesystem::create_directories(folder / ".quorex" / "notes");
    return id;
  }

  // Several runs at the default time share one timestamp, and journal() then orders them by rowid.
  // Pass a larger `now` to place a run later by time.
  folder_store::ProfileResult<folder_store::FolderTransitionOutcome> run(const std::filesystem::path& folder,
                                                                         folder_store::FolderTransitionRequest request,
                                                                         std::uint64_t now = 1000) {
    return folder_store::run_folder_transition_locked(store, folder.native(), request, now);
  }

  // A registered portable Workspace Folder.
  Uuid bound_portable(const std::filesystem::path& folder) {
    const Uuid id = make_portable(folder);
    // The bundle's Folder ID is not bound yet, so this request binds the bundle under the ID it
    // has. It also writes the first journal row.
    auto bound = run(folder, folder_store::OpenAsCopyRequest{});
    EXPECT_TRUE(bound) << bound.error().message();
    return id;
  }

  // The caller names the column types and the parameter types are deduced. A failed read is
  // reported as a test failure and gives an empty vector.
  template <class... Columns, class... P>
  std::vector<std::tuple<Columns...>> rows(const std::string& sql, const P&... params) {
    auto read = folder_store::with_profile_store(
        store, [&](folder_store::ProfileStore& profile) -> folder_store::ProfileResult<std::vector<std::tuple<Columns...>>> {
          auto found = profile.connection.query_rows<Columns...>(sql, params...);
          if (!found) return tl::unexpected(folder_store::ProfileStoreError::sqlite("test query", found.error()));
          return *found;
        });
    EXPECT_TRUE(read) << read.error().message();
    return read ? *read : std::vector<std::tuple<Columns...>>{};
  }

  void exec(const std::string& sql) {
    auto done = folder_store::with_profile_store(store, [&](folder_store::ProfileStore& profile)
                                                            -> folder_store::ProfileResult<void> {
      auto ran = profile.connection.execute(sql);
      if (!ran) return tl::unexpected(folder_store::ProfileStoreError::sqlite("test statement", ran.error()));
      return {};
    });
    ASSERT_TRUE(done) << done.error().message();
  }

  std::vector<JournalRow> journal() {
    std::vector<JournalRow> out;
    // EXISTS yields 0 or 1, which becomes `linked`. A NULL terminal state, that of a row still
    // open, becomes "".
    for (auto& [kind, phase, terminal, payload, linked] :
         rows<std::string, std::string, std::optional<std::string>, std::string, std::int64_t>(
             "SELECT kind, phase, terminal_state, payload_json,"
             " EXISTS (SELECT 1 FROM folder_operation_folders l WHERE l.operation_id = o.operation_id)"
             " FROM folder_operations o ORDER BY created_at_unix_ms, rowid")) {
      out.push_back({kind, phase, terminal.value_or(""), payload, linked != 0});
    }
    return out;
  }

  // (authority, locator, transition operation) of the folder's binding; empty when it has none.
  std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>> binding(const Uuid& id) {
    return rows<std::string, std::optional<std::string>, std::optional<std::string>>(
        "SELECT authority_kind, bundle_locator, transition_operation_id FROM folder_bindings WHERE folder_id = ?1",
        id.to_string());
  }

  // Names in `dir` that are side directories of a transition.
  static std::vector<std::string> leftovers(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code error;
    // With the error_code overload a missing directory gives no entries instead of an exception,
    // so this can be asked of `local_root` before anything has made it.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().native();
      // The marker is searched for anywhere in the name because the bundle's name comes before it,
      // as in ".<id>.tmp-<uuid>". A ".displaced-" directory does not match and is not a leftover.
      if (name.find(".stage-") != std::string::npos || name.find(".retired-") != std::string::npos ||
          name.find(".tmp-") != std::string::npos) {
        out.push_back(name);
      }
    }
    return out;
  }

  // Must stay above `data` and `local_root`, whose initializers use it: members are initialized in
  // the order of declaration. `store`, being last, is destroyed while `env` still exists.
  HomeEnv env;
  std::filesystem::path data = env.root() / "data";
  std::filesystem::path local_root = env.home() / "workspaces";
  folder_store::FolderStore store;
};

}  // namespace quorex::testing
