/*
 * Drives the bulk rename against a real temporary folder, with hooks that refuse, watch or
 * interrupt single renames. A plan is validated, each item is moved to a hidden staging name, the
 * items are committed to their destinations, and then the folder store is told of the new paths. A
 * failure on the way must bring the old names back or list what could not be restored. The later
 * tests break off by exception and let the journal finish or undo the work at the next start. Tree
 * snapshots taken before and after serve as the main evidence.
 */
#include "services/file_ops/bulk_rename.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "core/io_error.h"
#include "platform/file_ops.h"
#include "services/file_ops/bulk_rename_journal.h"
#include "support/tree_snapshot.h"
#include "support/temp_dir.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::tree_snapshot;
using testing::write_text;

const std::string kIoError = "Input/output error (os error 5)";

// Matches staging names and also the rollback names, whose longer tag
// ".quorex-bulk-rename-rollback-" begins with the same text.
bool is_temporary(const fs::path& path) { return path.filename().string().starts_with(".quorex-bulk-rename"); }

// Fixture whose hooks `refuse` and `before` are empty until a test sets them. They are looked up
// at every rename, so a test can change or clear them after the steps have been built.
class BulkRename : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  BulkRenamePath pair(const std::string& from, const std::string& to) const { return {at(from), at(to)}; }

  // Real renames, except those `refuse` picks, which fail with EIO; `before` runs first.
  BulkRenameSteps steps() {
    BulkRenameSteps s;
    // The lambda holds `this`, so the steps must not be used after the fixture is gone.
    s.rename = [this](const fs::path& from, const fs::path& to) -> std::error_code {
      if (before) before(from, to);
      // A refused rename returns before the disk is touched, as a real failed rename would leave
      // it.
      if (refuse && refuse(from, to)) return {EIO, std::system_category()};
      return platform::error_code_of(platform::rename_no_replace(from, to));
    };
    return s;
  }

  BulkRenameFailed failed(const BulkRenameBackendOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<BulkRenameFailed>(outcome));
    // With the wrong outcome an empty value is returned, so the test records a failure and goes on
    // instead of throwing out of std::get.
    return std::holds_alternative<BulkRenameFailed>(outcome) ? std::get<BulkRenameFailed>(outcome) : BulkRenameFailed{};
  }

  testing::TempDir dir_;
  std::function<bool(const fs::path&, const fs::path&)> refuse;
  std::function<void(const fs::path&, const fs::path&)> before;
};

TEST_F(BulkRename, SwapsTwoNamesAndLeavesNoTemporaryNames) {
  write_text(at("a"), "first");
  write_text(at("b"), "second");
  // Each destination is the other item's source, so no order of direct renames that refuse to
  // replace could work. Both names have to be vacated first.
  const std::vector<BulkRenamePath> swap = {pair("a", "b"), pair("b", "a")};

  auto outcome = bulk_rename_paths(swap, steps());

  ASSERT_TRUE(std::holds_alternative<BulkRenameCommitted>(outcome));
  EXPECT_EQ(std::get<BulkRenameCommitted>(outcome).renamed, swap);
  EXPECT_THAT(tree_snapshot(dir_.path()), ElementsAre(Pair("a", "second"), Pair("b", "first")));
}

TEST_F(BulkRename, EachItemGoesThroughAFreshHiddenNameInItsOwnFolder) {
  write_text(at("a.txt"), "a");
  fs::create_directories(at("sub"));
  write_text(at("sub/b"), "b");
  write_text(at("c"), "c");
  std::vector<std::pair<fs::path, fs::path>> moves;
  before = [&](const fs::path& from, const fs::path& to) { moves.emplace_back(from, to); };

  // Source and destination differ only in letter case, and one item lives in a subfolder, which
  // shows that staging stays beside the item and not in one shared place.
  auto outcome = bulk_rename_paths({pair("a.txt", "A.txt"), pair("sub/b", "sub/B"), pair("c", "C")}, steps());

  ASSERT_TRUE(std::holds_alternative<BulkRenameCommitted>(outcome));
  EXPECT_THAT(tree_snapshot(dir_.path()), ElementsAre(Pair("A.txt", "a"), Pair("C", "c"), Pair("sub", "dir"), Pair("sub/B", "b")));
  // Three items make two moves each: moves 0 to 2 are the staging in plan order, moves 3 to 5 the
  // commits in the same order. The loop below depends on that layout when it pairs move i with
  // move 3 + i.
  ASSERT_EQ(moves.size(), 6u);
  std::set<fs::path> hidden;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& [from, to] = moves[i];
    // Staging name: tag, fresh v4 UUID, the item's position, attempt 0; beside the item.
    EXPECT_EQ(to.parent_path(), from.parent_path());
    EXPECT_THAT(to.filename().string(),
                ::testing::MatchesRegex(R"(\.quorex-bulk-rename-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}-)" +
                                        std::to_string(i) + "-0"));
    EXPECT_EQ(moves[3 + i].first, to);  // each commit starts from its own staging name
    hidden.insert(to.filename());
  }
  EXPECT_EQ(hidden.size(), 3u);
  EXPECT_EQ(moves[3].second, fs::path(at("A.txt")));
}

TEST_F(BulkRename, TurningTheCommittedPairsRoundRestoresTheNames) {
  write_text(at("one"), "1");
  write_text(at("two"), "2");
  const auto start = tree_snapshot(dir_.path());
  ASSERT_TRUE(std::holds_alternative<BulkRenameCommitted>(
      bulk_rename_paths({pair("one", "uno"), pair("two", "one")}, steps())));
  // The way back has the same overlap as the way there: "one" is held by the second item while the
  // first wants it. Undo therefore needs the staging pass too.
  auto back = bulk_rename_paths({pair("uno", "one"), pair("one", "two")}, steps());
  ASSERT_TRUE(std::holds_alternative<BulkRenameCommitted>(back));
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
}

TEST_F(BulkRename, RefusedPlanTouchesNothing) {
  write_text(at("a"), "a");
  write_text(at("taken"), "t");
  const auto start = tree_snapshot(dir_.path());
  bool renamed = false;
  // The flag catches a rename that was made and then undone, which the equal snapshots alone would
  // miss.
  before = [&](const fs::path&, const fs::path&) { renamed = true; };

  // "taken" is not a source in this plan, so nothing will vacate it; in the swap test the occupied
  // names are sources and the plan is accepted.
  auto outcome = failed(bulk_rename_paths({pair("a", "taken")}, steps()));

  EXPECT_EQ(outcome.message, "Destination is occupied outside this rename: " + at("taken"));
  EXPECT_EQ(outcome.phase, BulkRenamePhase::validation);
  EXPECT_THAT(outcome.recovery, IsEmpty());
  EXPECT_FALSE(renamed);
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
}

TEST_F(BulkRename, StagingFailureOfTheThirdItemRestoresTheFirstTwo) {
  std::vector<BulkRenamePath> plan;
  for (char c : std::string("abcde")) {
    // The contents differ per file ("aaa", "bbb" and so on), so the snapshot would show two files
    // restored under each other's names.
    write_text(at(std::string(1, c)), std::string(3, c));
    plan.push_back(pair(std::string(1, c), std::string(1, c) + "-new"));
  }
  const auto start = tree_snapshot(dir_.path());
  // Hits just the staging move of c. By then a and b are under hidden names, and their way back
  // starts from a hidden path, so it is not refused.
  refuse = [&](const fs::path& from, const fs::path& to) { return from == at("c") && is_temporary(to); };

  auto outcome = failed(bulk_rename_paths(plan, steps()));

  EXPECT_EQ(outcome.message, "Could not stage " + at("c") + ": " + kIoError);
  // The phase stays `staging` although a rollback ran, because that rollback restored everything.
  EXPECT_EQ(outcome.phase, BulkRenamePhase::staging);
  EXPECT_THAT(outcome.recovery, IsEmpty());
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
}

TEST_F(BulkRename, DestinationTakenAfterValidationRollsBackCommittedItems) {
  write_text(at("a"), "a");
  write_text(at("b"), "b");
  write_text(at("c"), "c");
  auto start = tree_snapshot(dir_.path());
  // Another program creates y while x is being committed.
  before = [&](const fs::path&, const fs::path& to) {
    // The hook runs ahead of the commit to x, so y appears after validation has accepted the plan
    // and before item b asks for it.
    if (to == fs::path(at("x"))) write_text(at("y"), "intruder");
  };

  // When b fails, a already stands at x while b and c are still under staging names, so the
  // rollback has to handle both states in one run.
  auto outcome = failed(bulk_rename_paths({pair("a", "x"), pair("b", "y"), pair("c", "z")}, steps()));

  EXPECT_EQ(outcome.message, "Destination became occupied before commit: " + at("y"));
  EXPECT_EQ(outcome.phase, BulkRenamePhase::commit);
  EXPECT_THAT(outcome.recovery, IsEmpty());
  // The newcomer's file belongs to someone else and must survive the rollback, so it is added to
  // the expected tree.
  start["y"] = "intruder";
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
}

// The steps on disk report a taken name as the system's own error and leave both items.
TEST_F(BulkRename, DiskStepsReportATakenNameAsFileExists) {
  write_text(at("a"), "a");
  write_text(at("b"), "b");
  auto start = tree_snapshot(dir_.path());
  const BulkRenameSteps disk = disk_bulk_rename_steps();

  std::error_code error = disk.rename(at("a"), at("b"));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(io_error_text(error), "File exists (os error 17)");
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
  // An error code converts to true when it holds an error, so false here means that the rename to
  // a free name succeeded.
  EXPECT_FALSE(disk.rename(at("a"), at("c")));
  EXPECT_THAT(tree_snapshot(dir_.path()), ElementsAre(Pair("b", "b"), Pair("c", "a")));
}

TEST_F(BulkRename, ItemsTheRollbackCannotRestoreAreListedForRecovery) {
  write_text(at("a"), "a");
  write_text(at("b"), "b");
  // Two faults are needed: the commit to y starts the rollback, and the last hop of a's way back
  // then fails. The rollback first moves a from x to a rollback name, and the check on the
  // source's prefix lets that hop through.
  refuse = [&](const fs::path& from, const fs::path& to) {
    const bool commit_b = to == fs::path(at("y"));
    const bool restore_a =
        to == fs::path(at("a")) && from.filename().string().starts_with(".quorex-bulk-rename-rollback-");
    return commit_b || restore_a;
  };

  auto outcome = failed(bulk_rename_paths({pair("a", "x"), pair("b", "y")}, steps()));

  EXPECT_EQ(outcome.message, "Could not commit " + at("y") + ": " + kIoError);
  // The message still gives the first cause, the failed commit, while the phase turns to
  // `rollback` because the restore was incomplete. A caller can tell from this that the recovery
  // list matters.
  EXPECT_EQ(outcome.phase, BulkRenamePhase::rollback);
  ASSERT_EQ(outcome.recovery.size(), 1u);
  const auto& entry = outcome.recovery[0];
  EXPECT_EQ(entry.original_path, at("a"));
  EXPECT_EQ(entry.error, "Could not restore the original path: " + kIoError);
  ASSERT_TRUE(entry.current_path);
  const fs::path current(*entry.current_path);
  EXPECT_EQ(current.parent_path(), dir_.path());
  EXPECT_THAT(current.filename().string(),
              ::testing::MatchesRegex(R"(\.quorex-bulk-rename-rollback-[0-9a-f-]{36}-0-0)"));
  // Nothing is lost: a waits under its recovery name, b is back.
  auto tree = tree_snapshot(dir_.path());
  EXPECT_EQ(tree.at(current.filename().string()), "a");
  EXPECT_EQ(tree.at("b"), "b");
  // Exactly two entries: neither x, y nor a staging name is left over.
  EXPECT_EQ(tree.size(), 2u);
}

TEST_F(BulkRename, RegistryFailureRestoresTheDiskAndTheStorePaths) {
  fs::create_directories(at("deep/inner"));
  fs::create_directories(at("top"));
  write_text(at("note.txt"), "n");
  const auto start = tree_snapshot(dir_.path());
  std::vector<std::pair<fs::path, fs::path>> store_calls;
  auto s = steps();
  s.update_folder_store_paths = [&](const fs::path& from, const fs::path& to) -> Status {
    store_calls.emplace_back(from, to);
    // Refuses only the update for "top". The later call that undoes the deep folder starts from
    // "deep/inner2" and so gets through.
    if (from == fs::path(at("top"))) return fail("profile is read-only");
    return {};
  };

  // "top" comes first in the plan but second in the store calls, which shows that the store order
  // is by depth and not by plan position.
  auto outcome = failed(
      bulk_rename_paths({pair("top", "top2"), pair("deep/inner", "deep/inner2"), pair("note.txt", "note2.txt")}, s));

  EXPECT_EQ(outcome.message, "Could not update Workspace Folder paths: profile is read-only");
  EXPECT_EQ(outcome.phase, BulkRenamePhase::registry);
  EXPECT_THAT(outcome.recovery, IsEmpty());
  EXPECT_EQ(tree_snapshot(dir_.path()), start);
  // Deepest first; files have nothing to relocate; the update made is undone.
  EXPECT_THAT(store_calls, ElementsAre(Pair(fs::path(at("deep/inner")), fs::path(at("deep/inner2"))),
                                       Pair(fs::path(at("top")), fs::path(at("top2"))),
                                       Pair(fs::path(at("deep/inner2")), fs::path(at("deep/inner")))));
}

// Thrown from a rename step: the process dies there, and only what is on disk remains.
struct Crash {};

// Adds a journal folder of its own, apart from `dir_`, so that journal files do not show up in the
// tree snapshots. Throwing unwinds the stack, unlike a real process death, so the tests also rely
// on the rename neither cleaning up nor rolling back during unwinding.
class BulkRenameCrash : public BulkRename {
 protected:
  BulkRenameSteps journalled_steps() {
    auto s = steps();
    s.journal_folder = journals_.path();
    return s;
  }
  std::vector<fs::path> journals() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(journals_.path())) files.push_back(entry.path());
    return files;
  }
  testing::TempDir journals_;
};

TEST_F(BulkRenameCrash, ACrashAtAnyRenameIsRolledBackAtTheNextStart) {
  // A swap of two names and a folder rename: three items staged, then three committed.
  for (int crash_at = 1; crash_at <= 6; ++crash_at) {
    SCOPED_TRACE("crash before rename " + std::to_string(crash_at));
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    write_text(at("a"), "first");
    write_text(at("b"), "second");
    write_text(at("folder/inside"), "i");
    const auto start = tree_snapshot(dir_.path());
    int renames = 0;
    before = [&](const fs::path&, const fs::path&) {
      // The throw comes before the counted rename is made. At 1 nothing has moved yet, though the
      // journal must already exist; at 4 all three items are staged and none is committed; at 6
      // two are committed and one is still hidden.
      if (++renames == crash_at) throw Crash{};
    };
    EXPECT_THROW(bulk_rename_paths({pair("a", "b"), pair("b", "a"), pair("folder", "renamed")}, journalled_steps()),
                 Crash);
    ASSERT_EQ(journals().size(), 1u);
    // The hook refers to `renames` and `crash_at`, which end with this round, so it is dropped
    // before they do.
    before = nullptr;

    EXPECT_THAT(recover_bulk_renames(journals_.path()), IsEmpty());

    EXPECT_EQ(tree_snapshot(dir_.path()), start);
    EXPECT_THAT(journals(), IsEmpty());
  }
}

TEST_F(BulkRenameCrash, ACrashAfterTheCommitKeepsTheRename) {
  write_text(at("a"), "first");
  fs::create_directories(at("folder"));
  auto s = journalled_steps();
  // The store is told only after every item has its final name, so breaking off here leaves a
  // finished rename on disk. Recovery goes forward in this case instead of back. The folder in the
  // plan is needed, since files cause no store call.
  s.update_folder_store_paths = [](const fs::path&, const fs::path&) -> Status { throw Crash{}; };
  EXPECT_THROW(bulk_rename_paths({pair("a", "b"), pair("folder", "renamed")}, s), Crash);

  EXPECT_THAT(recover_bulk_renames(journals_.path()), IsEmpty());

  EXPECT_THAT(tree_snapshot(dir_.path()), ElementsAre(Pair("b", "first"), Pair("renamed", "dir")));
  EXPECT_THAT(journals(), IsEmpty());
}

TEST_F(BulkRenameCrash, ACrashDuringTheRollbackIsFinishedAtTheNextStart) {
  write_text(at("a"), "first");
  write_text(at("b"), "second");
  fs::create_directories(at("folder"));
  const auto start = tree_snapshot(dir_.path());
  auto s = journalled_steps();
  // The failing store sends a fully committed plan into rollback, and the hook below breaks that
  // off at its first move. Recovery must then go on undoing, although the disk looks just as it
  // does in the previous test, where the rename is kept.
  s.update_folder_store_paths = [](const fs::path&, const fs::path&) -> Status { return fail("store is gone"); };
  before = [&](const fs::path&, const fs::path& to) {
    if (to.filename().string().starts_with(".quorex-bulk-rename-rollback-")) throw Crash{};
  };
  EXPECT_THROW(bulk_rename_paths({pair("a", "b"), pair("b", "a"), pair("folder", "renamed")}, s), Crash);
  before = nullptr;

  EXPECT_THAT(recover_bulk_renames(journals_.path()), IsEmpty());

  EXPECT_EQ(tree_snapshot(dir_.path()), start);
  EXPECT_THAT(journals(), IsEmpty());
}

TEST_F(BulkRenameCrash, NamesThatAreNotUtf8SurviveTheJournal) {
  write_text(at("caf\xE9"), "bytes");
  int renames = 0;
  before = [&](const fs::path&, const fs::path&) {
    // The second rename is the commit, so the file exists only under its staging name at that
    // moment. The journal is then the one source for the byte 0xE9, which is not valid UTF-8 here.
    if (++renames == 2) throw Crash{};
  };
  EXPECT_THROW(bulk_rename_paths({pair("caf\xE9", "cafe")}, journalled_steps()), Crash);
  before = nullptr;
  EXPECT_THAT(recover_bulk_renames(journals_.path()), IsEmpty());
  EXPECT_THAT(tree_snapshot(dir_.path()), ElementsAre(Pair("caf\xE9", "bytes")));
}

TEST_F(BulkRenameCrash, ASettledRenameLeavesNoJournal) {
  write_text(at("a"), "a");
  write_text(at("b"), "b");
  refuse = [&](const fs::path&, const fs::path& to) { return to == fs::path(at("y")); };
  // A plan that fails and is rolled back has nothing left to recover, so its journal must go just
  // as it does after the successful rename below.
  EXPECT_TRUE(std::holds_alternative<BulkRenameFailed>(bulk_rename_paths({pair("a", "x"), pair("b", "y")}, journalled_steps())));
  EXPECT_THAT(journals(), IsEmpty());
  refuse = nullptr;
  EXPECT_TRUE(std::holds_alternative<BulkRenameCommitted>(bulk_rename_paths({pair("a", "x")}, journalled_steps())));
  EXPECT_THAT(journals(), IsEmpty());
}

TEST(BulkRenameOutcomeReply, WritesEitherFormCompactly) {
  EXPECT_EQ(*encode_bulk_rename_outcome_reply(BulkRenameCommitted{}), R"({"status":"committed","renamed":[]})");
  EXPECT_EQ(*encode_bulk_rename_outcome_reply(BulkRenameCommitted{{{"/d/a", "/d/b"}}}),
            R"({"status":"committed","renamed":[{"source":"/d/a","destination":"/d/b"}]})");
  // One entry without and one with a current path: the missing one is written as an explicit null
  // and the key is not left out. Comparing whole strings also fixes the order of the keys.
  BulkRenameFailed failed{"Could not commit /d/b: x",
                          BulkRenamePhase::rollback,
                          {{"/d/a", std::nullopt, "gone"}, {"/d/c", "/d/.t", "stuck"}}};
  EXPECT_EQ(*encode_bulk_rename_outcome_reply(failed),
            R"({"status":"failed","message":"Could not commit /d/b: x","phase":"rollback","recovery":[)"
            R"({"originalPath":"/d/a","currentPath":null,"error":"gone"},)"
            R"({"originalPath":"/d/c","currentPath":"/d/.t","error":"stuck"}]})");
}

}  // namespace
}  // namespace quorex::services::file_ops
