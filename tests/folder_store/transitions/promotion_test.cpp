/*
 * Promotes folders to structured folders with local storage, and checks how folder identity in the
 * profile follows what happens on disk. The first group goes through
 * `initialize_structured_folder` or a transition request and then compares the returned location
 * with the folder rows, the binding, the journal and the files under `local_root`. The second
 * group writes one folder's volume and file ID onto another folder's row, as happens when an inode
 * is reused, and then promotes, binds or moves folders. A refused request must leave neither a
 * journal row nor files behind.
 */
#include <fstream>

#include "folder_store/bundle_registration.h"
#include "folder_store/folder_relocation.h"
#include "folder_store/registered_folders.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/transition_fixture.h"
#include "json/json.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::JournalRow;

class PromotionTest : public testing::TransitionTest {};

// Reads the file afresh on each call, so a test sees what the promotion actually wrote into the
// bundle directory.
json::Value presentation_of(const fs::path& bundle) {
  std::ifstream in(bundle / "presentation.json");
  return json::Value::parse(in);
}

TEST_F(PromotionTest, PromotingAnUnregisteredFolderCreatesTheFolderItsLocationAndALocalBundle) {
  fs::create_directories(data / "plain");
  auto location = initialize_structured_folder(store, (data / "plain").native(), "Plain", 500);
  ASSERT_TRUE(location) << location.error().message();

  // The join with the `current` filter must give exactly one row: one folder with one current
  // location. The Folder ID is taken from here because the returned location is checked against it
  // below.
  auto ids = rows<std::string, std::string, std::optional<std::string>>(
      "SELECT f.folder_id, l.availability, l.platform_file_id FROM folders f JOIN folder_locations l USING (folder_id)"
      " WHERE l.location_state = 'current'");
  ASSERT_EQ(ids.size(), 1u);
  const auto& [id_text, availability, file_id] = ids.front();
  const Uuid id = parse_uuid(id_text).value();
  EXPECT_EQ(availability, "available");
  EXPECT_TRUE(file_id.has_value());
  EXPECT_EQ(location->root_path, fs::canonical(data / "plain").native());
  // Both sides are canonical paths, so a link in the temporary directory's path cannot make equal
  // locations look different.
  EXPECT_EQ(location->storage_root, fs::canonical(local_root / id_text).native());
  EXPECT_EQ(presentation_of(local_root / id_text)["folderDisplay"]["name"], "Plain");
  EXPECT_TRUE(snapshot_structured_root_index(store).contains(location->root_path));
  EXPECT_TRUE(leftovers(local_root).empty());

  auto journal_rows = journal();
  ASSERT_EQ(journal_rows.size(), 1u);
  // The journal stores the bundle's place as a relative locator, "workspaces/" plus the Folder ID,
  // while `storage_root` above is absolute. The binding repeats the same locator.
  EXPECT_EQ(journal_rows[0],
            (JournalRow{"promote-structured-local", "completed", "completed",
                        R"({"bundleLocator":"workspaces/)" + id_text + R"(","folderId":")" + id_text +
                            R"(","rootPath":")" + location->root_path + R"("})",
                        true}));
  ASSERT_EQ(binding(id).size(), 1u);
  EXPECT_EQ(std::get<0>(binding(id)[0]), "structured-local");
  EXPECT_EQ(std::get<1>(binding(id)[0]), "workspaces/" + id_text);
  auto opened = with_profile_store(store, [&](ProfileStore& profile) {
    return locate_structured_folder(profile, location->root_path);
  });
  // The result wraps an optional: the first test rules out an error, the second a folder that was
  // not found. The error text is read only when there is an error.
  ASSERT_TRUE(opened && *opened) << (opened ? "" : opened.error().message());
  EXPECT_EQ((*opened)->folder_id, id);
}

TEST_F(PromotionTest, PromotingAConfiguredFolderKeepsItsIdCarriesTheHeaderFlagsAndDropsTheProfilePresentation) {
  fs::create_directories(data / "configured");
  const std::string path = fs::canonical(data / "configured").native();
  const std::string id = testing::register_folder(store, path, "profile-configured");
  // The two flags have different values, so the check on the new bundle can tell that they were
  // carried over and not filled in with one default.
  exec("INSERT INTO folder_presentations VALUES ('" + id +
       R"(', 3, 1, '{"documentVersion":1,"presentationRevision":3,"folderHeader":{"fileHidden":true,"pageHidden":false}}', 1))");

  // The requested ID is the one the folder already has, which is allowed. A different ID for a
  // configured folder is among the refusals tested below.
  auto outcome = run(path, PromoteStructuredLocalRequest{{}, std::nullopt, parse_uuid(id).value()});
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->folder_id.to_string(), id);
  EXPECT_EQ((rows<std::int64_t>("SELECT COUNT(*) FROM folders")), (std::vector<std::tuple<std::int64_t>>{{1}}));
  // The header now lives in the bundle's `presentation.json`, so the profile's copy must be gone;
  // otherwise two places would hold the same setting.
  EXPECT_TRUE((rows<std::int64_t>("SELECT 1 FROM folder_presentations")).empty());
  const json::Value header = presentation_of(local_root / id)["folderHeader"];
  EXPECT_EQ(header, (json::Value{{"fileHidden", true}, {"pageHidden", false}}));
  EXPECT_EQ(std::get<2>(binding(outcome->folder_id)[0]), outcome->operation_id.to_string());
  EXPECT_TRUE(journal()[0].linked);
}

TEST_F(PromotionTest, RefusalsWriteNoJournalRow) {
  fs::create_directories(data / ".Trash-1000" / "old");
  fs::create_directories(data / "configured");
  fs::create_directories(data / "taken");
  fs::create_directories(data / "plain");
  bound_portable(data / "ws");
  // Counted after "ws" has been bound, so whatever the setup journalled is part of the baseline
  // and only rows from the refused requests would change the number.
  const std::size_t rows_before = journal().size();
  testing::register_folder(store, fs::canonical(data / "configured").native(), "profile-configured");
  const Uuid taken = Uuid::random_v4();
  // Only the directory exists; no folder is registered under this ID. The refusal therefore has to
  // come from what is on disk.
  fs::create_directories(local_root / taken.to_string());

  struct Case {
    fs::path folder;
    FolderTransitionRequest request;
    std::string message;
  };
  // Each case breaks one precondition: a folder in the Trash, one already structured, a changed
  // ID, storage already present, converting a folder that is not structured, and a time that is
  // too large.
  const std::vector<Case> cases = {
      {data / ".Trash-1000" / "old", PromoteStructuredLocalRequest{},
       "invalid profile store: A folder in the system Trash cannot become a Workspace Folder"},
      {data / "ws", PromoteStructuredLocalRequest{}, "invalid profile store: Directory is already a Structured Folder"},
      {data / "configured", PromoteStructuredLocalRequest{{}, std::nullopt, Uuid::random_v4()},
       "invalid profile store: Cannot override Folder ID of an existing Configured Folder"},
      {data / "taken", PromoteStructuredLocalRequest{{}, std::nullopt, taken},
       "profile store already exists: " + (local_root / taken.to_string()).string()},
      {data / "plain", ConvertStorageRequest{true}, "invalid profile store: Only a Structured Folder can convert storage"},
      {data / "plain", PromoteStructuredLocalRequest{}, "invalid profile store: Folder transition timestamp exceeds SQLite range"},
  };
  for (const auto& c : cases) {
    // The case is picked out by its message. `1ULL << 63` is 9223372036854775808, one more than
    // the largest integer SQLite can store; the other cases use 1000 and so fail for their own
    // reason.
    const std::uint64_t now = c.message.find("timestamp") != std::string::npos ? (1ULL << 63) : 1000;
    auto refused = run(c.folder, c.request, now);
    ASSERT_FALSE(refused) << c.folder;
    EXPECT_EQ(refused.error().message(), c.message);
  }
  // "ws" is already portable, so converting it to portable succeeds without doing anything. That
  // shows in the empty operation ID, the unchanged storage root and the journal, which has not
  // grown.
  auto same_mode = run(data / "ws", ConvertStorageRequest{true});
  ASSERT_TRUE(same_mode) << same_mode.error().message();
  EXPECT_EQ(same_mode->operation_id, Uuid{});
  EXPECT_EQ(same_mode->storage_root, (fs::canonical(data / "ws") / ".quorex").native());
  EXPECT_EQ(journal().size(), rows_before);
  EXPECT_TRUE(leftovers(local_root).empty());
  EXPECT_FALSE(fs::exists(data / "plain" / ".quorex"));
}

// A Workspace Folder removed from disk keeps its current row; the inode a new folder reuses is
// written onto that row here, which is what the reuse produces.
class StaleIdentityTest : public testing::TransitionTest {
 protected:
  // (volume, file id) of the folder's current row.
  std::tuple<std::optional<std::string>, std::optional<std::string>> identity_of(const Uuid& id) {
    // Limited to the `current` row, and gives an empty pair if there is none, so a caller gets a
    // failed check instead of reading the front of an empty list.
    auto found = rows<std::optional<std::string>, std::optional<std::string>>(
        "SELECT volume_id, platform_file_id FROM folder_locations WHERE folder_id = ?1 AND location_state = 'current'",
        id.to_string());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::tuple<std::optional<std::string>, std::optional<std::string>>{} : found.front();
  }

  // The new ID is looked up by path afterwards. The lookup uses the canonical path, the form in
  // which `normalized_path` is compared here; if no row is found, the answer is an empty ID.
  Uuid promoted(const fs::path& folder) {
    fs::create_directories(folder);
    auto location = initialize_structured_folder(store, folder.native(), folder.filename().native(), 500);
    EXPECT_TRUE(location) << location.error().message();
    auto id = rows<std::string>(
        "SELECT folder_id FROM folder_locations WHERE normalized_path = ?1 AND location_state = 'current'",
        fs::canonical(folder).native());
    return id.empty() ? Uuid{} : parse_uuid(std::get<0>(id.front())).value();
  }

  // Copies the identity `folder` really has onto the row of `id`. A file system gives no way to
  // ask for a certain inode, so writing the row produces the reused state every time.
  void give_identity(const Uuid& id, const fs::path& folder) {
    PlatformIdentity identity = read_platform_identity(fs::canonical(folder).native());
    auto done = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
      // Both columns are set together, because volume and file ID form one identity, and only on
      // the current row.
      auto ran = profile.connection.run(
          "UPDATE folder_locations SET volume_id = ?2, platform_file_id = ?3 WHERE folder_id = ?1"
          " AND location_state = 'current'",
          id.to_string(), identity.volume_id, identity.platform_file_id);
      if (!ran) return tl::unexpected(ProfileStoreError::sqlite("test statement", ran.error()));
      return {};
    });
    ASSERT_TRUE(done) << done.error().message();
  }
};

TEST_F(StaleIdentityTest, ANewFolderWithARemovedWorkspaceFoldersInodeBecomesAWorkspaceFolder) {
  // How the old folder left: removed, or removed and another folder made at its path.
  for (const bool remade : {false, true}) {
    SCOPED_TRACE(remade ? "path remade" : "path gone");
    const fs::path case_dir = data / (remade ? "remade" : "gone");
    const fs::path old_folder = case_dir / "old", fresh = case_dir / "fresh";
    const Uuid old_id = promoted(old_folder);
    // Must be read before the removal, since `canonical` fails on a path that no longer exists.
    const std::string old_path = fs::canonical(old_folder).native();
    fs::remove_all(old_folder);
    // In this variant something exists at the old path, but its inode is not the one on the row.
    // Finding a folder there is thus not enough to treat the recorded identity as still in use.
    if (remade) fs::create_directories(old_folder);
    fs::create_directories(fresh);
    // From here on the old row claims the inode of `fresh`, so promoting `fresh` meets a row that
    // already holds its identity.
    give_identity(old_id, fresh);

    auto location = initialize_structured_folder(store, fresh.native(), "Fresh", 600);
    ASSERT_TRUE(location) << location.error().message();
    auto fresh_id = rows<std::string, std::optional<std::string>>(
        "SELECT folder_id, platform_file_id FROM folder_locations WHERE normalized_path = ?1"
        " AND location_state = 'current'",
        location->root_path);
    ASSERT_EQ(fresh_id.size(), 1u);
    EXPECT_EQ(std::get<1>(fresh_id.front()), read_platform_identity(location->root_path).platform_file_id);
    // The old row keeps its path and state; only its identity is gone.
    EXPECT_EQ(identity_of(old_id), std::make_tuple(std::nullopt, std::nullopt));
    EXPECT_EQ(testing::current_path(store, old_id.to_string()), old_path);

    // The old folder must still be reachable by its path after losing its identity, even when
    // nothing is on disk there; forgetting it removes its current row.
    auto forgotten = run(old_path, ForgetWorkspaceRequest{});
    ASSERT_TRUE(forgotten) << forgotten.error().message();
    EXPECT_TRUE(rows<std::string>("SELECT 1 FROM folder_locations WHERE folder_id = ?1 AND location_state = 'current'",
                                  old_id.to_string())
                    .empty());
  }
}

// The same release has to happen when a portable bundle is bound, not only on promotion: the new
// row gets the inode and the old one is left with none.
TEST_F(StaleIdentityTest, APortableBundleOpenedInAFolderWithAStaleInodeIsBound) {
  const Uuid old_id = promoted(data / "old");
  fs::remove_all(data / "old");
  const Uuid bundle_id = make_portable(data / "ws");
  give_identity(old_id, data / "ws");

  auto bound = run(data / "ws", OpenAsCopyRequest{});
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(std::get<1>(identity_of(bundle_id)),
            read_platform_identity(fs::canonical(data / "ws").native()).platform_file_id);
  EXPECT_EQ(identity_of(old_id), std::make_tuple(std::nullopt, std::nullopt));
}

TEST_F(StaleIdentityTest, AFolderStillAtItsPathKeepsItsIdentityAndAMovedOneCarriesIt) {
  const Uuid live_id = promoted(data / "live");
  const auto live_identity = identity_of(live_id);
  PlatformIdentity identity{std::get<0>(live_identity), std::get<1>(live_identity)};
  // Asks for the release of an identity whose folder is still in place, under an unrelated random
  // ID. The call succeeds but must change nothing, as the row is not stale.
  auto kept = with_profile_store(store, [&](ProfileStore& profile) {
    return release_stale_platform_identity(profile.connection, identity, Uuid::random_v4().to_string());
  });
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(identity_of(live_id), live_identity);

  // Moved on disk and followed: the row takes the new path and the folder's own inode.
  fs::rename(data / "live", data / "moved");
  // A rename within one file system keeps the inode, so after the move the path differs while the
  // identity equals the one read at the start.
  ASSERT_TRUE(relocate_folder_paths(store, (data / "live").native(), (data / "moved").native(), 700));
  EXPECT_EQ(testing::current_path(store, live_id.to_string()), fs::canonical(data / "moved").native());
  EXPECT_EQ(identity_of(live_id), live_identity);
}

}  // namespace
}  // namespace quorex::folder_store
