/*
 * Stops transitions after a chosen step, loads the store again as a new start would, and checks
 * how settle_unfinished_folder_transitions() ends them. The binding switch is the dividing line: a
 * transition stopped before it is undone and marked failed, one stopped after it is carried to
 * completion. The stop hook serves two purposes, since returning true stops the transition and
 * returning false only observes the step. The durability tests use the second to record steps and
 * folder flushes in one list, and then rebuild by hand the disk states that a power loss can
 * leave.
 */
#include "folder_store/structured/bundle_durability.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/transition_fixture.h"
#include "folder_store/transitions/transition_recovery.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

// Unbound has a bundle but no binding, Unregistered has neither, and in Copy the same Folder ID is
// found at two paths.
enum class Start { Portable, Local, Unregistered, Unbound, Copy };

// `kind` and `step` choose where the transition stops, and `settled_as` is the terminal state its
// journal row must have after recovery.
struct StopCase {
  std::string name;
  Start start;
  FolderTransitionRequest request;
  std::string kind;
  std::string step;
  std::string settled_as;
};

class TransitionRecoveryTest : public testing::TransitionTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // The folder the transition runs on, in the state the case starts from.
  fs::path prepare(Start start) {
    switch (start) {
      case Start::Portable:
        bound_portable(data / "ws");
        break;
      case Start::Local:
        bound_portable(data / "ws");
        // Runs before the test sets its stop hook, so this conversion goes through to the end.
        EXPECT_TRUE(run(data / "ws", ConvertStorageRequest{false}));
        break;
      case Start::Unregistered:
        fs::create_directories(data / "ws");
        break;
      case Start::Unbound:
        make_portable(data / "ws");
        break;
      case Start::Copy:
        bound_portable(data / "source");
        // The copy keeps the Folder ID that "source" is already bound with. That makes the request
        // an "open-as-copy" that forks the bundle, where Start::Unbound gives a "bind-portable".
        EXPECT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "ws").string() + "'").c_str()), 0);
        break;
    }
    // Resolved only here, because each case above first has to create the directory.
    return fs::canonical(data / "ws");
  }

  // Holds for either outcome: no journal row is open, no side directory is left, and a structured
  // binding leads to a bundle that opens. A folder without a structured binding passes too, since
  // removing and forgetting end that way.
  void expect_consistent(const fs::path& folder) {
    EXPECT_TRUE((rows<std::string>("SELECT kind FROM folder_operations WHERE terminal_state IS NULL")).empty());
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_TRUE(leftovers(local_root).empty());
    auto checked = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
      // QX_TRY returns the error from the lambda, so a failed lookup or open shows up in
      // `checked`.
      FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, folder.native()));
      if (lookup.kind == FolderBindingKind::Structured) {
        QX_TRY(open_bound_structured_folder(profile.home_path, folder.native(), *lookup.structured));
      }
      return {};
    });
    EXPECT_TRUE(checked) << checked.error().message();
  }
};

TEST_P(TransitionRecoveryTest, ATransitionStoppedAfterAStepIsSettledAtTheNextStart) {
  const StopCase& c = GetParam();
  const fs::path folder = prepare(c.start);
  // Both names are compared because kinds share step names: "begun" and "switched" occur in all of
  // them.
  set_folder_transition_stop_hook([&](std::string_view kind, std::string_view step) {
    return kind == c.kind && step == c.step;
  });
  auto stopped = run(folder, c.request);
  ASSERT_FALSE(stopped);
  ASSERT_EQ(stopped.error().message(), "invalid profile store: Folder transition stopped after " + c.step);
  // Cleared before recovery, so that the hook cannot stop anything there.
  set_folder_transition_stop_hook({});

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(settled->left_open, 0u);
  auto last = journal().back();
  EXPECT_EQ(last.kind, c.kind);
  EXPECT_EQ(last.terminal_state, c.settled_as);
  expect_consistent(folder);
  // Holds for Start::Local as well, where the folder had no `.quorex` to begin with.
  if (c.kind == "remove-workspace-data" && c.settled_as == "completed") {
    EXPECT_FALSE(fs::exists(folder / ".quorex"));
  }
  // The folder started without a bundle, so whatever the promotion published must be gone again.
  // is_empty throws on a missing path, so `local_root` itself has to exist.
  if (c.kind == "promote-structured-local" && c.settled_as == "failed") {
    EXPECT_TRUE(fs::is_empty(local_root));
  }
}

// The flag asks for portable storage, so false converts to local.
const ConvertStorageRequest kToLocal{false};
const ConvertStorageRequest kToPortable{true};

// Each kind is stopped at "begun" and at "switched", which settle as failed and completed. The
// conversion to local shows where the line runs: at "retired" the source is already moved aside,
// yet the binding still names it, so recovery puts it back. At "switched" the binding names the
// destination, so recovery only finishes the cleaning.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, TransitionRecoveryTest,
    ::testing::Values(
        StopCase{"LocalBegun", Start::Portable, kToLocal, "convert-storage", "begun", "failed"},
        StopCase{"LocalCopied", Start::Portable, kToLocal, "convert-storage", "copied", "failed"},
        StopCase{"LocalPublished", Start::Portable, kToLocal, "convert-storage", "published", "failed"},
        StopCase{"LocalRetired", Start::Portable, kToLocal, "convert-storage", "retired", "failed"},
        StopCase{"LocalSwitched", Start::Portable, kToLocal, "convert-storage", "switched", "completed"},
        StopCase{"LocalCleaned", Start::Portable, kToLocal, "convert-storage", "cleaned", "completed"},
        StopCase{"PortableRetired", Start::Local, kToPortable, "convert-storage", "retired", "failed"},
        StopCase{"PortableSwitched", Start::Local, kToPortable, "convert-storage", "switched", "completed"},
        StopCase{"PromoteBegun", Start::Unregistered, PromoteStructuredLocalRequest{}, "promote-structured-local",
                 "begun", "failed"},
        StopCase{"PromotePublished", Start::Unregistered, PromoteStructuredLocalRequest{},
                 "promote-structured-local", "published", "failed"},
        StopCase{"PromoteSwitched", Start::Unregistered, PromoteStructuredLocalRequest{}, "promote-structured-local",
                 "switched", "completed"},
        StopCase{"RemoveBegun", Start::Portable, RemoveWorkspaceDataRequest{}, "remove-workspace-data", "begun",
                 "failed"},
        StopCase{"RemoveSwitched", Start::Portable, RemoveWorkspaceDataRequest{}, "remove-workspace-data",
                 "switched", "completed"},
        StopCase{"RemoveLocalSwitched", Start::Local, RemoveWorkspaceDataRequest{}, "remove-workspace-data",
                 "switched", "completed"},
        StopCase{"ForkBegun", Start::Copy, OpenAsCopyRequest{}, "open-as-copy", "begun", "failed"},
        StopCase{"ForkForked", Start::Copy, OpenAsCopyRequest{}, "open-as-copy", "forked", "failed"},
        StopCase{"ForkSwitched", Start::Copy, OpenAsCopyRequest{}, "open-as-copy", "switched", "completed"},
        StopCase{"BindBegun", Start::Unbound, OpenAsCopyRequest{}, "bind-portable", "begun", "failed"},
        StopCase{"BindSwitched", Start::Unbound, OpenAsCopyRequest{}, "bind-portable", "switched",
                 "completed"},
        StopCase{"ForgetBegun", Start::Portable, ForgetWorkspaceRequest{}, "forget-workspace", "begun", "failed"},
        StopCase{"ForgetSwitched", Start::Portable, ForgetWorkspaceRequest{}, "forget-workspace", "switched",
                 "completed"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

class TransitionRecoveryOrderTest : public testing::TransitionTest {};

TEST_F(TransitionRecoveryOrderTest, ARowALaterRowOfTheSameFolderFollowsIsFailedWithoutTouchingTheDisk) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  // At "published" the local bundle is in place, while the binding is still portable and the row
  // stays open.
  set_folder_transition_stop_hook([](std::string_view, std::string_view step) { return step == "published"; });
  ASSERT_FALSE(run(folder, ConvertStorageRequest{false}));
  set_folder_transition_stop_hook({});
  // The next conversion adopts the published destination.
  ASSERT_TRUE(run(folder, ConvertStorageRequest{false}, 2000));

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  // Undoing the first conversion on disk would delete its published destination, which the second
  // one has adopted and the binding now names. Its row is therefore failed in the journal only.
  EXPECT_EQ(settled->failed, 1u);
  const auto rows_now = journal();
  // Row 0 is the bind, row 1 the stopped conversion at time 1000, and row 2 the one at time 2000.
  EXPECT_EQ(rows_now[1].terminal_state, "failed");
  EXPECT_EQ(rows_now[2].terminal_state, "completed");
  EXPECT_TRUE(fs::exists(local_root / id.to_string() / "metadata.db"));
  EXPECT_EQ(std::get<0>(binding(id)[0]), "structured-local");
}

}  // namespace
}  // namespace quorex::folder_store

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

// The steps of a transition and the folders flushed between them, in order.
class TransitionDurabilityTest : public testing::TransitionTest {
 protected:
  // Both hooks append to one list, so a test can see whether a flush came before or after a step.
  // The stop hook returns false and lets the transition run on.
  void record() {
    set_folder_transition_stop_hook([this](std::string_view, std::string_view step) {
      events.push_back("step " + std::string(step));
      return false;
    });
    structured::set_bundle_parent_sync_hook(
        [this](const fs::path& folder) { events.push_back("sync " + fs::canonical(folder).string()); });
  }
  void TearDown() override {
    // The base class clears the stop hook only. This one holds `this`, so it must not outlive the
    // test object.
    structured::set_bundle_parent_sync_hook({});
    TransitionTest::TearDown();
  }
  std::vector<std::string> events;
};

TEST_F(TransitionDurabilityTest, EachRenameIsFlushedInBothFoldersBeforeTheSwitch) {
  bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  // Must exist for fs::canonical below.
  fs::create_directories(local_root);
  const std::string local = "sync " + fs::canonical(local_root).string();
  const std::string portable = "sync " + folder.string();

  record();
  ASSERT_TRUE(run(folder, ConvertStorageRequest{false}));
  // The destination's parent is flushed before "published" and the source's parent before
  // "retired". Both come before "switched", so the binding is changed only when neither rename can
  // be taken back by a power loss.
  EXPECT_EQ(events, (std::vector<std::string>{"step begun", "step copied", local, "step published", portable,
                                                "step retired", "step switched", "step cleaned"}));
  events.clear();
  ASSERT_TRUE(run(folder, ConvertStorageRequest{true}));
  // Going back, the two parents change places: the folder receives the bundle and the local root
  // gives it up.
  EXPECT_EQ(events, (std::vector<std::string>{"step begun", "step copied", portable, "step published", local,
                                                "step retired", "step switched", "step cleaned"}));

  fs::create_directories(data / "plain");
  events.clear();
  ASSERT_TRUE(run(data / "plain", PromoteStructuredLocalRequest{}));
  // A promotion has no source bundle to retire, so there is one flush and no "retired" step.
  EXPECT_EQ(events, (std::vector<std::string>{"step begun", local, "step published", "step switched"}));
}

// A power loss after the switch took back the rename that published the bundle: the copy is
// still under its staging name, or the destination holds something that is not the bundle.
struct LostPublishCase {
  std::string name;
  bool from_local;  // the conversion goes to portable; else a portable folder goes local
  // The folder starts without any bundle and gets a local one. `from_local` must be false here,
  // because it would make the test look for the destination in the folder.
  bool promote;
  // Puts a directory without a metadata.db under the destination's name.
  bool destination_fails_check;
};

class LostPublishTest : public TransitionDurabilityTest, public ::testing::WithParamInterface<LostPublishCase> {};

TEST_P(LostPublishTest, RecoveryPublishesTheStagedCopyInsteadOfDeletingIt) {
  const LostPublishCase& c = GetParam();
  fs::path folder;
  FolderTransitionRequest request;
  Uuid id;
  if (c.promote) {
    fs::create_directories(data / "ws");
    request = PromoteStructuredLocalRequest{};
  } else {
    id = bound_portable(data / "ws");
    // A case that starts from local needs this extra conversion first, as bound_portable() makes
    // portable folders only.
    if (c.from_local) ASSERT_TRUE(run(data / "ws", ConvertStorageRequest{false}));
    // Asks for the opposite of where the bundle is now: from local (true) it requests portable
    // storage, from portable (false) local storage.
    request = ConvertStorageRequest{c.from_local};
  }
  folder = fs::canonical(data / "ws");
  // At this point the binding already names the destination, but the journal row is still open.
  set_folder_transition_stop_hook([](std::string_view, std::string_view step) { return step == "switched"; });
  ASSERT_FALSE(run(folder, request));
  set_folder_transition_stop_hook({});
  // The promotion chooses the Folder ID itself, so it is read from the only binding in the store.
  if (c.promote) id = parse_uuid(std::get<0>(rows<std::string>("SELECT folder_id FROM folder_bindings")[0])).value();

  const fs::path destination = c.from_local ? folder / ".quorex" : local_root / id.to_string();
  ASSERT_TRUE(fs::exists(destination / "metadata.db"));
  // Builds the two forms of staging name. A promotion uses ".<id>.tmp-<uuid>", a conversion
  // ".<destination name>.stage-<uuid>", which for a portable target begins with two dots:
  // "..quorex.stage-<uuid>". The last part is a fresh random value, so recovery has to find the
  // copy by the form of its name.
  const std::string staged_name = c.promote ? "." + id.to_string() + ".tmp-" + Uuid::random_v4().to_string()
                                            : "." + destination.filename().string() + ".stage-" +
                                                  Uuid::random_v4().to_string();
  // Takes back the publishing rename within the same parent, so the destination's name is free
  // again.
  fs::rename(destination, destination.parent_path() / staged_name);
  // Works only after the rename above. Before it, the directory would be made inside the real
  // bundle.
  if (c.destination_fails_check) fs::create_directories(destination / "notes");

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(settled->completed, 1u);
  EXPECT_EQ(settled->left_open, 0u);
  EXPECT_TRUE(fs::exists(destination / "metadata.db"));
  EXPECT_TRUE(leftovers(destination.parent_path()).empty());
  EXPECT_TRUE(leftovers(folder).empty());
  // The notes directory comes from make_portable(), which a promotion does not use.
  if (!c.promote) EXPECT_TRUE(fs::is_directory(destination / "notes"));
  auto opened = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, folder.native()));
    // Stricter than expect_consistent(): here a folder without a structured binding is an error,
    // because the transition had already switched.
    if (lookup.kind != FolderBindingKind::Structured) return tl::unexpected(ProfileStoreError::invalid("unbound"));
    QX_TRY(open_bound_structured_folder(profile.home_path, folder.native(), *lookup.structured));
    return {};
  });
  EXPECT_TRUE(opened) << opened.error().message();
  // What stood in the way is kept under a ".displaced-" name and not deleted. The count is 1 in
  // the case that put a directory there and 0 in the others.
  std::size_t aside = 0;
  for (const auto& entry : fs::directory_iterator(destination.parent_path())) {
    if (entry.path().filename().native().find(".displaced-") != std::string::npos) ++aside;
  }
  EXPECT_EQ(aside, c.destination_fails_check ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostPublishTest,
    ::testing::Values(LostPublishCase{"ToLocal", false, false, false},
                      LostPublishCase{"ToLocalOverABundleThatFailsItsCheck", false, false, true},
                      LostPublishCase{"ToPortable", true, false, false},
                      LostPublishCase{"Promotion", false, true, false}),
    [](const ::testing::TestParamInfo<LostPublishCase>& info) { return info.param.name; });

TEST_F(TransitionDurabilityTest, ACommittedConversionKeepsTheRetiredSourceWhileNoDestinationStands) {
  const Uuid id = bound_portable(data / "ws");
  const fs::path folder = fs::canonical(data / "ws");
  set_folder_transition_stop_hook([](std::string_view, std::string_view step) { return step == "switched"; });
  ASSERT_FALSE(run(folder, ConvertStorageRequest{false}));
  set_folder_transition_stop_hook({});
  // With the published bundle gone, the retired source inside the folder is the last copy of the
  // data.
  fs::remove_all(local_root / id.to_string());

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  // The row is left open on purpose: completing it would include cleaning away the retired source.
  EXPECT_EQ(settled->left_open, 1u);
  ASSERT_EQ(leftovers(folder).size(), 1u);
  EXPECT_TRUE(fs::exists(folder / leftovers(folder)[0] / "metadata.db"));
}

}  // namespace
}  // namespace quorex::folder_store
