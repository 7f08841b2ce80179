/*
 * Removes or forgets a workspace and checks the binding, the disk, the Trash and later lookups
 * against each other. Removal turns the binding into "profile-configured", keeps the header flags
 * in folder_presentations and moves the bundle to the Trash. If the Trash refuses the bundle, the
 * old binding returns, either within the same run or at the next start. A bundle put back from the
 * Trash is recognised by its Folder ID when the workspace is next looked up. Forgetting drops the
 * binding and the registration but leaves the bundle on disk, ready to be bound again.
 */
#include "folder_store/registered_folders.h"
#include "folder_store/transitions/transition_fixture.h"
#include "folder_store/transitions/transition_recovery.h"
#include "folder_store/workspace_access/workspace_resolution.h"
#include "support/tree_snapshot.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::JournalRow;

class WorkspaceRemovalTest : public testing::TransitionTest {};

TEST_F(WorkspaceRemovalTest, RemovingWorkspaceDataDemotesTheBindingKeepsTheHeaderAndMovesTheBundleToTheTrash) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  // These values live only in the bundle. The revision 7 and both flags must turn up in the
  // folder_presentations row after the removal.
  testing::write_text(folder / ".quorex" / "presentation.json",
                      R"({"documentVersion":1,"presentationRevision":7,"folderHeader":{"fileHidden":true,"pageHidden":true}})");
  // Read before the removal, which overwrites the binding. The journal payload below must contain
  // these three values.
  const auto generation = rows<std::string, std::string, std::string>(
      "SELECT bundle_locator, bundle_generation, transition_operation_id FROM folder_bindings WHERE folder_id = ?1",
      id.to_string());
  ASSERT_EQ(generation.size(), 1u);
  auto removed = run(folder, RemoveWorkspaceDataRequest{});
  ASSERT_TRUE(removed) << removed.error().message();
  // No bundle belongs to the folder any more, so there is no storage path to report.
  EXPECT_EQ(removed->storage_root, "");
  EXPECT_EQ(removed->storage_mode, StorageMode::Local);
  EXPECT_FALSE(fs::exists(folder / ".quorex"));
  EXPECT_TRUE(leftovers(folder).empty());
  // The whole bundle can be restored from the Trash.
  EXPECT_TRUE(fs::exists(env.data() / "Trash" / "files" / ".quorex" / "metadata.db"));
  // The desktop Trash pairs an entry in "files" with an info file of the same name. The info file
  // records where the entry came from, and a restore needs it.
  EXPECT_TRUE(fs::exists(env.data() / "Trash" / "info" / ".quorex.trashinfo"));
  // The folder stays registered under the same id. Only the authority of its binding has changed.
  EXPECT_EQ(testing::current_path(store, id.to_string()), folder.native());
  EXPECT_EQ(binding(id)[0], std::make_tuple(std::string("profile-configured"), std::optional<std::string>(),
                                            std::optional<std::string>(removed->operation_id.to_string())));
  auto presentation = rows<std::int64_t, std::string>(
      "SELECT presentation_revision, presentation_json FROM folder_presentations WHERE folder_id = ?1", id.to_string());
  ASSERT_EQ(presentation.size(), 1u);
  EXPECT_EQ(std::get<0>(presentation[0]), 7);
  // Parsed before comparing, so key order and spacing do not matter here, unlike in the payload
  // below.
  EXPECT_EQ(json::Value::parse(std::get<1>(presentation[0]))["folderHeader"],
            (json::Value{{"fileHidden", true}, {"pageHidden", true}}));
  // `restoreBinding` holds the earlier binding in full: authority, generation, locator and
  // operation id. That is enough to write it again if the bundle cannot be moved.
  EXPECT_EQ(journal().back(), (JournalRow{"remove-workspace-data", "completed", "completed",
                                          R"({"bundle":")" + (folder / ".quorex").string() + R"(","folderId":")" +
                                              id.to_string() + R"(","restoreBinding":{"authorityKind":)"
                                              R"("structured-portable","bundleGeneration":")" +
                                              std::get<1>(generation[0]) + R"(","bundleLocator":")" +
                                              std::get<0>(generation[0]) +
                                              R"(","transitionOperationId":")" + std::get<2>(generation[0]) +
                                              R"("},"trash":true})",
                                          true}));
  EXPECT_FALSE(snapshot_structured_root_index(store).contains(folder.native()));
}

// Workspace Data kept in the folder or in the home, put back from the Trash where it was, and
// asked for first by its folder's path or by its id alone (as a Rollup of another folder does).
enum class Lookup { ByPath, ById };

// The first parameter is where the bundle is stored, the second how the folder is looked up first.
// Together they give four runs.
class RestoredWorkspaceData : public WorkspaceRemovalTest,
                              public ::testing::WithParamInterface<std::tuple<StorageMode, Lookup>> {
 protected:
  // Moves the bundle back out of the Trash as a restore does, its info file removed.
  static void put_back(const fs::path& trash, const fs::path& bundle) {
    // The Trash entry has the bundle's own file name: ".quorex" for portable storage, the Folder
    // ID for local storage. One helper therefore serves both modes.
    fs::rename(trash / "files" / bundle.filename(), bundle);
    fs::remove(trash / "info" / (bundle.filename().native() + ".trashinfo"));
  }

  Result<std::optional<workspace::WorkspaceDescriptor>> look_up(const fs::path& folder, const Uuid& id) {
    if (std::get<1>(GetParam()) == Lookup::ById) return resolve_workspace_id(store, id.to_string());
    return resolve_workspace_path(store, folder.native());
  }
};

TEST_P(RestoredWorkspaceData, IsFoundAgainAtTheNextOpenWithItsBindingAndRootIndex) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  // The times 1500 and 2000 place the conversion and the removal after the bind, which runs at
  // 1000.
  if (std::get<0>(GetParam()) == StorageMode::Local) ASSERT_TRUE(run(folder, ConvertStorageRequest{false}, 1500));
  const auto before = resolve_workspace_path(store, folder.native());
  // Two levels are checked: the lookup must not fail, and it must find a workspace. The message
  // tells the two apart.
  ASSERT_TRUE(before && *before) << (before ? "none" : before.error());
  const auto bound = binding(id);
  ASSERT_TRUE(run(folder, RemoveWorkspaceDataRequest{}, 2000));
  // value() throws if the lookup failed, so nullopt here means that no workspace was found. This
  // lookup without a bundle must not prevent the later one from finding it.
  ASSERT_EQ(look_up(folder, id).value(), std::nullopt);

  // The path comes from the descriptor read earlier, since the binding no longer has a locator
  // after the removal.
  put_back(env.data() / "Trash", (*before)->storageRoot);
  const auto again = look_up(folder, id);
  ASSERT_TRUE(again && *again) << (again ? "none" : again.error());
  EXPECT_EQ(**again, **before);
  // Authority and locator must be as before. The third column, the operation id, is left out of
  // the comparison.
  EXPECT_EQ(std::get<0>(binding(id).at(0)), std::get<0>(bound.at(0)));
  EXPECT_EQ(std::get<1>(binding(id).at(0)), std::get<1>(bound.at(0)));
  // The restored bundle has its own presentation again, so the row kept in its absence must be
  // gone.
  EXPECT_TRUE(rows<std::int64_t>("SELECT 1 FROM folder_presentations WHERE folder_id = ?1", id.to_string()).empty());
  EXPECT_TRUE(snapshot_structured_root_index(store).contains(folder.native()));
  // Found by the other way too.
  EXPECT_EQ(resolve_workspace_id(store, id.to_string()).value(), *before);
  EXPECT_EQ(resolve_workspace_path(store, folder.native()).value(), *before);
}

INSTANTIATE_TEST_SUITE_P(Storage, RestoredWorkspaceData,
                         ::testing::Combine(::testing::Values(StorageMode::Portable, StorageMode::Local),
                                            ::testing::Values(Lookup::ByPath, Lookup::ById)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == StorageMode::Local ? "Local" : "Portable") +
                                  (std::get<1>(info.param) == Lookup::ById ? "ById" : "ByPath");
                         });

TEST_F(WorkspaceRemovalTest, AnotherBundleWhereTheRemovedOneWasIsNotTakenForIt) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  ASSERT_TRUE(run(folder, RemoveWorkspaceDataRequest{}));
  // Gives the folder a bundle at the same path but with a new random Folder ID, so a check of the
  // path alone would take it for the removed one.
  make_portable(folder);
  EXPECT_EQ(resolve_workspace_path(store, folder.native()).value(), std::nullopt);
  EXPECT_EQ(resolve_workspace_id(store, id.to_string()).value(), std::nullopt);
}

TEST_F(WorkspaceRemovalTest, TheDemotedPresentationTakesOnlyBooleanFlagsAndAPositiveRevision) {
  // `file_hidden` and `revision` are the values expected after the demotion.
  struct Case {
    json::Value presentation;
    bool file_hidden;
    std::uint64_t revision;
  };
  // A revision that is absent, 0, negative or not a whole number falls back to 1, while 7 is kept.
  // The string "yes" is not a boolean, so it leaves the flag false.
  const std::vector<Case> cases = {
      {{{"documentVersion", 1}}, false, 1},
      {{{"presentationRevision", 0}, {"folderHeader", {{"fileHidden", "yes"}}}}, false, 1},
      {{{"presentationRevision", -4}}, false, 1},
      {{{"presentationRevision", 2.5}}, false, 1},
      {{{"presentationRevision", 7}, {"folderHeader", {{"fileHidden", true}}}}, true, 7},
  };
  for (const auto& c : cases) {
    const auto demoted = demoted_folder_presentation(c.presentation);
    EXPECT_EQ(demoted.documentVersion, 1u);
    EXPECT_EQ(demoted.folderHeader.fileHidden, c.file_hidden) << c.presentation.dump();
    EXPECT_FALSE(demoted.folderHeader.pageHidden);
    EXPECT_EQ(demoted.presentationRevision, c.revision) << c.presentation.dump();
  }
}

TEST_F(WorkspaceRemovalTest, ATrashThatRefusesTheBundleLeavesTheFolderItsWorkspaceWithItsBinding) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  testing::write_text(folder / ".quorex" / "notes" / "kept.md", "x");
  const auto bound = binding(id);
  // A file where the Trash folder should be: nothing can be moved into it.
  fs::remove_all(env.data() / "Trash");
  testing::write_text(env.data() / "Trash", "");
  auto removed = run(folder, RemoveWorkspaceDataRequest{});
  ASSERT_FALSE(removed);
  // Only the start is compared, because the rest is the reason given by the failed move.
  EXPECT_TRUE(removed.error().message().starts_with(
      "invalid profile store: failed to move the data of a removed Workspace Folder to the Trash: "))
      << removed.error().message();
  EXPECT_TRUE(fs::exists(folder / ".quorex" / "notes" / "kept.md"));
  EXPECT_TRUE(leftovers(folder).empty());
  // The whole tuple is compared, so the operation id too is the one from before the removal.
  EXPECT_EQ(binding(id), bound);
  EXPECT_TRUE(rows<std::int64_t>("SELECT 1 FROM folder_presentations WHERE folder_id = ?1", id.to_string()).empty());
  EXPECT_EQ(journal().back().terminal_state, "failed");
  EXPECT_TRUE(snapshot_structured_root_index(store).contains(folder.native()));

  // Nothing is left for the next start to finish: the data stays where it is.
  fs::remove(env.data() / "Trash");
  reload();
  auto settled = settle_unfinished_folder_transitions(store, 2000);
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(settled->completed, 0u);
  EXPECT_TRUE(fs::exists(folder / ".quorex" / "notes" / "kept.md"));
  EXPECT_EQ(binding(id), bound);
}

TEST_F(WorkspaceRemovalTest, ARemovalCutShortWhoseBundleTheTrashRefusesAtTheNextStartKeepsItsWorkspace) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  const auto bound = binding(id);
  // Stops after the binding is demoted but before the bundle has left the folder, so the rest of
  // the removal falls to the next start.
  set_folder_transition_stop_hook([](std::string_view, std::string_view step) { return step == "switched"; });
  ASSERT_FALSE(run(folder, RemoveWorkspaceDataRequest{}));
  set_folder_transition_stop_hook({});
  EXPECT_EQ(std::get<0>(binding(id)[0]), "profile-configured");
  // Blocked only now, so that recovery is what meets the refusal and not the first run.
  fs::remove_all(env.data() / "Trash");
  testing::write_text(env.data() / "Trash", "");

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 2000);
  ASSERT_TRUE(settled) << settled.error().message();
  // With a Trash that accepts the bundle, the same stop settles as completed. Here the row is
  // closed as failed and not left open for another start to retry.
  EXPECT_EQ(settled->failed, 1u);
  EXPECT_EQ(settled->left_open, 0u);
  EXPECT_TRUE(fs::exists(folder / ".quorex" / "metadata.db"));
  // reload() has dropped the store that ran the removal, so the old binding has to come from what
  // was saved.
  EXPECT_EQ(binding(id), bound);
  EXPECT_TRUE(rows<std::int64_t>("SELECT 1 FROM folder_presentations WHERE folder_id = ?1", id.to_string()).empty());
}

TEST_F(WorkspaceRemovalTest, ForgettingDropsTheBindingAndLeavesThePortableBundleToBeBoundAgain) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  auto forgotten = run(folder, ForgetWorkspaceRequest{});
  ASSERT_TRUE(forgotten) << forgotten.error().message();
  EXPECT_EQ(forgotten->root_path, folder.native());
  // Reports the storage the workspace had until it was forgotten.
  EXPECT_EQ(forgotten->storage_mode, StorageMode::Portable);
  EXPECT_TRUE(binding(id).empty());
  EXPECT_EQ(testing::current_path(store, id.to_string()), std::nullopt);
  EXPECT_TRUE(fs::exists(folder / ".quorex" / "metadata.db"));
  EXPECT_EQ(journal().back(), (JournalRow{"forget-workspace", "completed", "completed",
                                          R"({"folderId":")" + id.to_string() + R"("})", true}));

  auto again = run(folder, OpenAsCopyRequest{});
  ASSERT_TRUE(again) << again.error().message();
  // The bundle still has its Folder ID and no other folder is bound with it, so it is bound under
  // the same ID and not forked.
  EXPECT_EQ(again->folder_id, id);
}

TEST_F(WorkspaceRemovalTest, ForgetChecksTheRegistrationAndTheExpectedBinding) {
  fs::create_directories(data / "plain");
  const fs::path plain = fs::canonical(data / "plain");
  // A registered folder whose authority is not a structured one: its id is found, but there is no
  // bundle binding to forget.
  const std::string configured = testing::register_folder(store, plain.native(), "profile-configured");
  const Uuid portable = bound_portable(data / "ws");
  // The three refusals below must not add a journal row.
  const std::size_t rows_before = journal().size();

  auto unknown = run(data / "gone", ForgetWorkspaceRequest{});
  EXPECT_EQ(unknown.error().message(), "invalid profile store: Folder registration not found");
  EXPECT_EQ(forget_workspace(store, parse_uuid(configured).value(), 1).error().message(),
            "invalid profile store: Forget Workspace requires a Structured Folder binding");
  // Calls the switch directly with "structured-local" as the expected authority. The folder is
  // bound as structured-portable, so the mismatch is refused with the same message as a missing
  // structured binding.
  auto local_only = with_profile_store(store, [&](ProfileStore& profile) {
    return forget_workspace_switch(profile, portable, std::nullopt, "structured-local", 1);
  });
  EXPECT_EQ(local_only.error().message(), "invalid profile store: Forget Workspace requires a Structured Folder binding");
  EXPECT_EQ(journal().size(), rows_before);

  // A folder whose directory is gone is still forgotten, by path and by id.
  fs::remove_all(data / "ws");
  auto by_id = forget_workspace(store, portable, 5);
  ASSERT_TRUE(by_id) << by_id.error().message();
  // fs::canonical fails on a missing path, so only the parent is resolved and the removed name is
  // added to it.
  EXPECT_EQ(by_id->root_path, (fs::canonical(data) / "ws").native());
}

}  // namespace
}  // namespace quorex::folder_store
