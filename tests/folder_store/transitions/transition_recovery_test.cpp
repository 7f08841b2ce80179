#include "folder_store/structured_location.h"
#include "folder_store/transitions/transition_fixture.h"
#include "folder_store/transitions/transition_recovery.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

enum class Start { Portable, Local, Unregistered, Unbound, Copy };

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
        EXPECT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "ws").string() + "'").c_str()), 0);
        break;
    }
    return fs::canonical(data / "ws");
  }

  void expect_consistent(const fs::path& folder) {
    EXPECT_TRUE((rows<std::string>("SELECT kind FROM folder_operations WHERE terminal_state IS NULL")).empty());
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_TRUE(leftovers(local_root).empty());
    auto checked = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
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
  set_folder_transition_stop_hook([&](std::string_view kind, std::string_view step) {
    return kind == c.kind && step == c.step;
  });
  auto stopped = run(folder, c.request);
  ASSERT_FALSE(stopped);
  ASSERT_EQ(stopped.error().message(), "invalid profile store: Folder transition stopped after " + c.step);
  set_folder_transition_stop_hook({});

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(settled->left_open, 0u);
  auto last = journal().back();
  EXPECT_EQ(last.kind, c.kind);
  EXPECT_EQ(last.terminal_state, c.settled_as);
  expect_consistent(folder);
  if (c.kind == "remove-workspace-data" && c.settled_as == "completed") {
    EXPECT_FALSE(fs::exists(folder / ".quorex"));
  }
  if (c.kind == "promote-structured-local" && c.settled_as == "failed") {
    EXPECT_TRUE(fs::is_empty(local_root));
  }
}

const ConvertStorageRequest kToLocal{false};
const ConvertStorageRequest kToPortable{true};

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
        StopCase{"RemoveRetired", Start::Local, RemoveWorkspaceDataRequest{}, "remove-workspace-data", "retired",
                 "completed"},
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
  set_folder_transition_stop_hook([](std::string_view, std::string_view step) { return step == "published"; });
  ASSERT_FALSE(run(folder, ConvertStorageRequest{false}));
  set_folder_transition_stop_hook({});
  // The next conversion adopts the published destination.
  ASSERT_TRUE(run(folder, ConvertStorageRequest{false}, 2000));

  reload();
  auto settled = settle_unfinished_folder_transitions(store, 5000);
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(settled->failed, 1u);
  const auto rows_now = journal();
  EXPECT_EQ(rows_now[1].terminal_state, "failed");
  EXPECT_EQ(rows_now[2].terminal_state, "completed");
  EXPECT_TRUE(fs::exists(local_root / id.to_string() / "metadata.db"));
  EXPECT_EQ(std::get<0>(binding(id)[0]), "structured-local");
}

}  // namespace
}  // namespace quorex::folder_store
