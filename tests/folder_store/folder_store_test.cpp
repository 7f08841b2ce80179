#include "folder_store/folder_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/profile_fixture.h"
#include "folder_store/workspace_access.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::run_sql;

class FolderStoreTest : public ::testing::Test {
 protected:
  FolderStore open() {
    auto store = open_folder_store(home.path());
    if (!store) ADD_FAILURE() << store.error().message();
    return std::move(store).value();
  }

  testing::TempDir home;
  fs::path profile_path = profile_database_path(home.path());
};

TEST_F(FolderStoreTest, OpeningCreatesTheHomeLayoutAndProfileOnceAndReusesThem) {
  fs::path nested = home.path() / "nested" / "home";
  auto first = open_folder_store(nested);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_TRUE(fs::is_directory(nested / "data"));
  EXPECT_TRUE(fs::is_directory(nested / "workspaces"));
  ProfileState state = read_profile_state(*first).value();
  EXPECT_EQ(state.profile_epoch, kCurrentProfileEpoch);
  EXPECT_EQ(state.schema_version, 3);
  EXPECT_TRUE(snapshot_structured_root_index(*first).empty());

  auto second = open_folder_store(nested);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(read_profile_state(*second).value().profile_id, state.profile_id);
}

TEST_F(FolderStoreTest, OpeningReportsTheDirectoryItCouldNotCreate) {
  std::ofstream(home.path() / "workspaces") << "not a folder";
  auto store = open_folder_store(home.path());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().message().rfind("failed to create local Structured Folder root: ", 0), 0u)
      << store.error().message();
  EXPECT_TRUE(fs::is_directory(home.path() / "data"));
  EXPECT_FALSE(fs::exists(profile_path));
}

TEST_F(FolderStoreTest, LoadingNeedsAnExistingProfile) {
  auto store = load_folder_store(home.path(), profile_path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().message(), "profile store does not exist: " + profile_path.string());
  EXPECT_FALSE(fs::exists(profile_path));
}

TEST_F(FolderStoreTest, LoadingMigratesAVersionTwoProfile) {
  fs::create_directories(profile_path.parent_path());
  testing::write_v2_profile(profile_path);
  auto store = load_folder_store(home.path(), profile_path);
  ASSERT_TRUE(store) << store.error().message();
  EXPECT_EQ(read_profile_state(*store).value().schema_version, 3);
  EXPECT_EQ(snapshot_structured_root_index(*store), (StructuredRootIndex{"/data/a"}));
}

TEST_F(FolderStoreTest, WorkspaceAccessIsPublishedOnceWhenReady) {
  FolderStore store = open();
  EXPECT_EQ(require_workspace_access(store).error(), "Workspace access is unavailable until Ready");

  std::vector<std::thread> threads;
  std::vector<WorkspaceAccess*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      mark_folder_store_ready(store);
      seen[i] = require_workspace_access(store).value().get();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<WorkspaceAccess*>(seen.begin(), seen.end()).size(), 1u);

  FolderStore copy = store;
  mark_folder_store_ready(copy);
  EXPECT_EQ(require_workspace_access(store).value().get(), seen[0]);
  EXPECT_EQ(require_workspace_access(store).value()->open_runtime_count(), 0u);
}

TEST_F(FolderStoreTest, TheReconcilerStartsOnlyAfterReadinessAndOnce) {
  testing::RecordingSink events;
  FolderStore store = open();
  EXPECT_EQ(start_member_catalog_reconciler(store, events).error(),
            "Workspace access is unavailable until Ready");
  EXPECT_EQ(require_member_catalog_reconciler(store).error(), "Member catalog reconciler is unavailable until Ready");

  mark_folder_store_ready(store);
  ASSERT_TRUE(start_member_catalog_reconciler(store, events));
  auto first = require_member_catalog_reconciler(store).value();
  ASSERT_TRUE(start_member_catalog_reconciler(store, events));
  EXPECT_EQ(require_member_catalog_reconciler(store).value(), first);
  EXPECT_EQ(first->workspace_access(), require_workspace_access(store).value());
}

TEST_F(FolderStoreTest, TheCaptureHostModeNeverHasAReconciler) {
  FolderStore store = open();
  mark_folder_store_ready(store);
  EXPECT_TRUE(require_workspace_access(store));
  EXPECT_EQ(require_member_catalog_reconciler(store).error(), "Member catalog reconciler is unavailable until Ready");
}

TEST_F(FolderStoreTest, ServicesDoNotKeepTheProfileAlive) {
  testing::RecordingSink events;
  std::shared_ptr<MemberCatalogReconciler> reconciler;
  {
    FolderStore store = open();
    mark_folder_store_ready(store);
    ASSERT_TRUE(start_member_catalog_reconciler(store, events));
    reconciler = require_member_catalog_reconciler(store).value();
    EXPECT_FALSE(reconciler->profile().expired());
  }
  EXPECT_TRUE(reconciler->profile().expired());
  EXPECT_TRUE(reconciler->workspace_access()->store_parts().profile.expired());
}

TEST_F(FolderStoreTest, TheRootIndexHoldsTheCurrentPathsOfActiveStructuredFolders) {
  ASSERT_TRUE(create_profile_store(profile_path, testing::test_seed()));
  struct Folder {
    const char* id;
    const char* lifecycle;
    const char* path;
    const char* state;
    const char* authority;
  };
  const Folder folders[] = {
      {"00000000-0000-4000-8000-000000000001", "active", "/data/portable/", "current", "structured-portable"},
      {"00000000-0000-4000-8000-000000000002", "active", "C:\\Work\\", "current", "structured-local"},
      {"00000000-0000-4000-8000-000000000003", "retired", "/data/retired", "current", "structured-portable"},
      {"00000000-0000-4000-8000-000000000004", "active", "/data/moved-away", "history", "structured-local"},
      {"00000000-0000-4000-8000-000000000005", "active", "/data/plain", "current", "profile-configured"},
  };
  for (const Folder& f : folders) {
    bool structured = std::string_view(f.authority) != "profile-configured";
    std::string id = f.id;
    std::string location = "11111111" + id.substr(8);
    run_sql(profile_path,
            "PRAGMA foreign_keys = ON;"
            "INSERT INTO folders VALUES ('" + id + "', '" + f.lifecycle + "', 0, 1, 0, 0);"
            "INSERT INTO folder_locations VALUES ('" + location + "', '" + id + "', '" + f.path + "', '" + f.path +
                "', NULL, NULL, '" + f.state + "', 'available', 0, 0);"
                "INSERT INTO folder_bindings VALUES ('" + id + "', '" + f.authority + "', " +
                (structured ? "'bundle', 'generation'" : "NULL, NULL") + ", NULL)");
  }
  auto store = load_folder_store(home.path(), profile_path);
  ASSERT_TRUE(store) << store.error().message();
  EXPECT_EQ(snapshot_structured_root_index(*store), (StructuredRootIndex{"/data/portable", "C:/Work"}));
}

TEST(StructuredRootKey, UsesForwardSlashesWithoutATrailingOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Work\\", "C:/Work"}, {"/", "/"},   {"\\", "/"}, {"//", ""},
      {"/home/ü//", "/home/ü"},  {"a/b", "a/b"}, {"", ""},  {"ü", "ü"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(structured_root_key(path), key) << path;
}

TEST_F(FolderStoreTest, APoisonedLockIsReportedByNameWhileTheRootIndexStillAnswers) {
  ASSERT_TRUE(create_profile_store(profile_path, testing::test_seed()));
  run_sql(profile_path,
          "INSERT INTO folders VALUES ('00000000-0000-4000-8000-000000000001', 'active', 0, 1, 0, 0);"
          "INSERT INTO folder_locations VALUES ('11111111-0000-4000-8000-000000000001',"
          " '00000000-0000-4000-8000-000000000001', '/data/a', '/data/a', NULL, NULL, 'current', 'available', 0, 0);"
          "INSERT INTO folder_bindings VALUES ('00000000-0000-4000-8000-000000000001', 'structured-local', 'b', 'g',"
          " NULL)");
  FolderStore store = std::move(load_folder_store(home.path(), profile_path).value());
  EXPECT_THROW((void)with_profile_store(store, [](ProfileStore&) -> ProfileResult<int> {
                 throw std::runtime_error("holder failed");
               }),
               std::runtime_error);
  EXPECT_EQ(read_profile_state(store).error().message(), "invalid profile store: Folder Store lock is poisoned");
  EXPECT_EQ(snapshot_structured_root_index(store), (StructuredRootIndex{"/data/a"}));

  EXPECT_THROW((void)store.structured_root_index->write([](StructuredRootIndex&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(snapshot_structured_root_index(store).empty());
  EXPECT_EQ(store.structured_root_index->write([](StructuredRootIndex&) {}).error(),
            "Structured root index is poisoned");
}

TEST(ProfileStoreErrorText, DisplaysEveryVariantAndAbsorbsBundleErrors) {
  using S = StructuredFolderError;
  const std::pair<ProfileStoreError, std::string> cases[] = {
      {ProfileStoreError{ProfileStoreError::PresentationRevisionConflict{3, 5}},
       "Folder presentation revision conflict: expected 3, current 5"},
      {to_profile_store_error(S{S::AlreadyExists{"/w/a"}}), "profile store already exists: /w/a"},
      {to_profile_store_error(S{S::DoesNotExist{"/w/b"}}), "profile store does not exist: /w/b"},
      {to_profile_store_error(S{S::Invalid{"Not a Structured Folder"}}), "invalid profile store: Not a Structured Folder"},
      {to_profile_store_error(S{S::Conflict{"presentation revision changed from 1 to 2"}}),
       "invalid profile store: Structured Folder conflict: presentation revision changed from 1 to 2"},
      {to_profile_store_error(S{S::Io{"failed to read presentation", std::make_error_code(std::errc::permission_denied)}}),
       "failed to read presentation: Permission denied (os error 13)"},
      {to_profile_store_error(S{S::Sqlite{"failed to open Structured Folder database",
                                          sqlite::Error{sqlite::ErrorKind::Engine, 14, "unable to open database file"}}}),
       "failed to open Structured Folder database: unable to open database file"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

}  // namespace
}  // namespace quorex::folder_store
