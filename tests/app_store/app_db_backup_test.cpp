/*
 * Copies a live app.db to a second file and checks the copy, the clean-up after a failure, and the
 * behavior of the source meanwhile. A copy is judged by opening it with open_app_db and reading it
 * through the normal catalog and dock calls. The step loop is also tested alone with scripted
 * SQLite result codes, because busy answers are hard to provoke on a real file. Naming is a
 * separate step: a caller first chooses a free path, then writes to it.
 */
#include "app_store/app_db_backup.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app_store/app_store_fixture.h"
#include "app_store/dock_arrangement.h"
#include "app_store/layout_catalog.h"
#include "support/file_size_limit.h"

namespace quorex::app_store {
namespace {

namespace fs = std::filesystem;

class AppDbBackup : public testing::AppDbFixture {
 protected:
  // Not created by the fixture. Tests that put files there first make it themselves; the others
  // rely on the backup to create it.
  fs::path state_dir = dir.path() / "home" / "state";
};

TEST_F(AppDbBackup, BackupIsAValidAppDbWithTheSameRows) {
  ASSERT_TRUE(commit_layout(*state, {testing::layout("a", 7), std::nullopt, "a", std::nullopt}));
  ASSERT_TRUE(set_dock_arrangement(*state, "{\"dock\":1}"));
  const fs::path target = state_dir / "app-layout-recovery-1.db";
  auto written = write_app_database_backup(*state, target);
  ASSERT_TRUE(written) << written.error();

  // open_app_db checks the application ID, schema version and checkpoint row, so the copy has to
  // carry these marks as well as the rows.
  auto copy = open_app_db(target);
  ASSERT_TRUE(copy) << copy.error();
  AppDbState copied(std::move(*copy));
  auto catalog = list_work_environment_catalog(copied).value();
  EXPECT_EQ(catalog.active_layout_id, "a");
  ASSERT_EQ(catalog.layouts.size(), 1u);
  EXPECT_EQ(get_dock_arrangement(copied).value(), "{\"dock\":1}");
  // The source stays usable.
  EXPECT_TRUE(set_dock_arrangement(*state, "{\"dock\":2}"));
}

TEST_F(AppDbBackup, NeverWritesOverAnExistingFile) {
  fs::create_directories(state_dir);
  const fs::path target = state_dir / "taken.db";
  std::ofstream(target) << "someone else's";
  auto written = write_app_database_backup(*state, target);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().rfind("Failed to create app.db backup: ", 0), 0u) << written.error();
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(AppDbBackup, FailedCopyRemovesItsPartialFile) {
  // Enough rows that the copy cannot fit under the file-size limit.
  run_sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
      " INSERT INTO layouts SELECT 'id' || i, 'name', NULL, NULL, 1, 1, hex(randomblob(250)) FROM n");
  fs::create_directories(state_dir);
  const fs::path target = state_dir / "partial.db";
  Status written;
  {
    // The 200 rows hold 500 hex digits each, about 100,000 bytes, against a limit of 16,384, so
    // the target is created and the copy then breaks off.
    testing::FileSizeLimit limit(16 * 1024);
    written = write_app_database_backup(*state, target);
  }
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().rfind("Failed to copy app.db backup: ", 0), 0u) << written.error();
  // Checking the whole folder rather than the target alone also catches side files left by SQLite.
  EXPECT_TRUE(fs::is_empty(state_dir));
  EXPECT_TRUE(set_dock_arrangement(*state, "{}"));
}

// The 2000 rows carry 2000 hex digits each, 4,000,000 bytes in total. If the backup held the
// connection lock from start to end, a call made meanwhile would have to wait for all of it.
TEST_F(AppDbBackup, LayoutCallsGoOnWhileABackupCopies) {
  // About 1,000 pages, so the copy takes many steps.
  run_sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
      " INSERT INTO layouts SELECT 'id' || i, 'name', NULL, NULL, 1, 1, hex(randomblob(1000)) FROM n");
  const fs::path target = state_dir / "busy.db";
  // The task uses target by reference. target is declared before the future, whose destructor
  // waits for the task, so an early return from an ASSERT cannot leave the task with a dead
  // reference.
  auto backup = std::async(std::launch::async, [&] { return write_app_database_backup(*state, target); });
  // Waits until the copy has really begun. The second condition ends the loop when the backup
  // finishes or fails before the file is seen.
  while (!fs::exists(target) && backup.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
  }
  std::chrono::milliseconds slowest{0};
  while (backup.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    const auto start = std::chrono::steady_clock::now();
    // The callback does nothing, so the time measured is almost wholly the wait for the lock.
    ASSERT_TRUE(state->with_connection([](sqlite::Database&) -> Status { return {}; }));
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start));
  }
  auto written = backup.get();
  ASSERT_TRUE(written) << written.error();
  EXPECT_LT(slowest.count(), 500) << "a call waited for the whole backup";
  auto copy = open_app_db(target);
  ASSERT_TRUE(copy) << copy.error();
  AppDbState copied(std::move(*copy));
  EXPECT_EQ(list_work_environment_catalog(copied).value().layouts.size(), 2000u);
}

// With a bound of 3, the first busy answer may be followed by three retries, and a fourth busy
// answer in a row is returned to the caller. Constant SQLITE_BUSY therefore takes 4 calls, and
// SQLITE_OK followed by constant SQLITE_LOCKED takes 1 + 4 = 5. Other errors, such as SQLITE_FULL,
// end the loop at once.
TEST(AppDbBackupSteps, BusyAnswersAreRetriedAtMostTheirBoundInARow) {
  struct Case {
    std::vector<int> answers;  // the last one repeats
    int result;
    std::size_t calls;
  };
  const std::vector<Case> cases{
      {{SQLITE_DONE}, SQLITE_DONE, 1},
      {{SQLITE_OK, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_OK, SQLITE_DONE}, SQLITE_DONE, 5},
      // The count starts again after every step that copied pages.
      {{SQLITE_BUSY, SQLITE_BUSY, SQLITE_BUSY, SQLITE_OK, SQLITE_BUSY, SQLITE_BUSY, SQLITE_BUSY, SQLITE_DONE},
       SQLITE_DONE, 8},
      {{SQLITE_BUSY}, SQLITE_BUSY, 4},
      {{SQLITE_OK, SQLITE_LOCKED}, SQLITE_LOCKED, 5},
      {{SQLITE_OK, SQLITE_FULL}, SQLITE_FULL, 2},
  };
  for (const auto& c : cases) {
    std::size_t calls = 0;
    // The index stops at the last answer while calls keeps counting. For {OK, LOCKED} the indexes
    // used are 0, 1, 1, 1, 1.
    const int result = run_backup_steps(
        [&] { return c.answers[std::min(calls++, c.answers.size() - 1)]; }, 3, std::chrono::milliseconds(0));
    EXPECT_EQ(result, c.result) << calls;
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(AppDbBackup, NamesCountUpWithinOneMillisecond) {
  const std::int64_t ms = 1'700'000'000'123;
  for (const char* expected : {"app-layout-recovery-1700000000123.db", "app-layout-recovery-1700000000123-1.db",
                               "app-layout-recovery-1700000000123-2.db"}) {
    auto target = choose_app_db_backup_path(state_dir, ms);
    ASSERT_TRUE(target) << target.error();
    EXPECT_EQ(target->filename(), expected);
    // Writing the file is what makes the name taken; without it the next round would be offered
    // the same name again.
    ASSERT_TRUE(write_app_database_backup(*state, *target));
  }
}

TEST_F(AppDbBackup, AllThousandNamesTakenIsAnError) {
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "app-layout-recovery-5.db");
  // The plain name, suffixes 1 to 998 and the link at 999 make 1 + 998 + 1 = 1000 names, the full
  // range that is tried.
  for (int n = 1; n <= 998; ++n) std::ofstream(state_dir / ("app-layout-recovery-5-" + std::to_string(n) + ".db"));
  // A dangling link counts as taken: writing there would create a file elsewhere.
  fs::create_symlink(dir.path() / "elsewhere.db", state_dir / "app-layout-recovery-5-999.db");
  auto target = choose_app_db_backup_path(state_dir, 5);
  ASSERT_FALSE(target);
  EXPECT_EQ(target.error(), "Could not allocate a unique timestamped app.db backup name");
}

}  // namespace
}  // namespace quorex::app_store
