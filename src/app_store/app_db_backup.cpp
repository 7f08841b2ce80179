/*
 * Copies the live app.db into a new file through SQLite's online backup, while other users of the
 * connection carry on between steps. write_app_database_backup reserves the target, copy_into
 * opens it and has copy_pages fill it, then the file and its directory are flushed. Once the
 * target is reserved, a failure removes it again. run_backup_steps knows nothing of the database:
 * it only repeats a callable and decides on its result code.
 */
#include "app_store/app_db_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"

namespace quorex::app_store {

namespace fs = std::filesystem;

namespace {

// Bounds how long one step keeps the lock: with 4,096-byte pages, 64 of them are 256 KiB.
constexpr int kPagesPerStep = 64;
// A source that stays busy (another process writing app.db) ends the backup after about 5 s.
constexpr int kBusyRetries = 200;
constexpr std::chrono::milliseconds kBusyPause{25};

// The empty suffix stands for the backup file itself; the others are the files SQLite may leave
// beside it.
void remove_backup_files(const fs::path& target) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(target.native() + suffix), ignored);
}

Status flush_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to flush app.db backup: " + io_error_text(errno));
  // errno is saved before close, which may overwrite it.
  int failed = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (failed != 0) return fail("Failed to flush app.db backup: " + io_error_text(failed));
  return {};
}

// Each step holds the app.db lock only while it copies its pages; the pauses of a busy
// source are taken with the lock released, so Layout and dock calls go on meanwhile.
Status copy_pages(AppDbState& state, sqlite::Database& destination) {
  sqlite3_backup* backup = nullptr;
  QX_TRY_VOID(state.with_connection([&](sqlite::Database& source) -> Status {
    // The handle outlives this lock and is used again under later ones. If init fails there is
    // nothing to finish, and SQLite leaves the error on the destination connection.
    backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (backup == nullptr) {
      return fail(fmt::format("Failed to start app.db backup: {}", sqlite3_errmsg(destination.handle())));
    }
    return {};
  }));
  std::string failure;
  const int rc = run_backup_steps(
      [&] {
        auto stepped = state.with_connection(
            [&](sqlite::Database&) -> Result<int> { return sqlite3_backup_step(backup, kPagesPerStep); });
        if (stepped) return *stepped;
        failure = std::move(stepped).error();
        // The step never ran, so this code only serves to end the loop, being neither OK nor busy.
        // The real reason is in failure, which takes precedence below.
        return SQLITE_MISUSE;
      },
      kBusyRetries, kBusyPause);
  if (failure.empty() && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)) {
    failure = fmt::format("Failed to copy app.db backup: {}", sqlite3_errstr(rc));
  }
  // Finishing touches the source connection too; a poisoned lock has no other user left.
  int finished = SQLITE_OK;
  auto released = state.with_connection([&](sqlite::Database&) -> Status {
    finished = sqlite3_backup_finish(backup);
    return {};
  });
  // Finishing is needed even when the lock cannot be had: it frees the backup object, and SQLite
  // does not fully close a connection with an unfinished backup.
  if (!released) finished = sqlite3_backup_finish(backup);
  if (!failure.empty()) return fail(std::move(failure));
  if (rc != SQLITE_DONE || finished != SQLITE_OK) {
    return fail(fmt::format("Failed to copy app.db backup: {}", sqlite3_errmsg(destination.handle())));
  }
  return {};
}

// Copies into the reserved, empty target; the caller removes it on failure.
Status copy_into(AppDbState& state, const fs::path& target) {
  {
    // The inner block closes the destination before the flush, so that SQLite has finished with
    // the file when fsync runs.
    auto opened = sqlite::Database::open(target, {.create = true, .threading = sqlite::Threading::MultiThread});
    if (!opened) return fail("Failed to create app.db backup: " + opened.error().message);
    sqlite::Database destination = std::move(*opened);
    QX_TRY_VOID(copy_pages(state, destination));
  }
  QX_TRY_VOID(flush_file(target));
  if (target.has_parent_path()) {
    // Flushing the file does not cover its directory entry; without this step a crash could lose
    // the new name.
    auto synced = sync_directory(target.parent_path());
    if (!synced) return fail("Failed to flush app.db backup: " + synced.error());
  }
  return {};
}

}  // namespace

Status write_app_database_backup(AppDbState& state, const fs::path& target) {
  if (target.has_parent_path()) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail("Failed to create app.db backup directory: " + io_error_text(error));
  }
  // A new file only: an existing file (or a link) at the target is never overwritten.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("Failed to create app.db backup: " + io_error_text(errno));
  ::close(fd);
  if (auto cleared = sqlite::remove_stale_database_files(target); !cleared) {
    remove_backup_files(target);
    return fail("Failed to create app.db backup: " + io_error_text(cleared.error().error));
  }
  auto copied = copy_into(state, target);
  if (!copied) remove_backup_files(target);
  return copied;
}

// Counts busy results in a row, since each successful step resets the count. With 200 retries of
// 25 ms, the 201st busy result in a row is returned after 5 s of pauses. SQLITE_DONE and other
// errors are returned at once.
int run_backup_steps(const std::function<int()>& step, int busy_retries, std::chrono::milliseconds pause) {
  int busy = 0;
  while (true) {
    const int rc = step();
    if (rc == SQLITE_OK) {
      busy = 0;
    } else if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && busy < busy_retries) {
      ++busy;
      std::this_thread::sleep_for(pause);
    } else {
      return rc;
    }
  }
}

// Tries up to 1,000 names: for time 1700 first app-layout-recovery-1700.db, then
// app-layout-recovery-1700-1.db, up to -999. The name is not reserved; if another file takes it
// first, the exclusive open in write_app_database_backup fails.
Result<fs::path> choose_app_db_backup_path(const fs::path& folder, std::int64_t unix_ms) {
  for (int n = 0; n <= 999; ++n) {
    fs::path candidate = folder / (n == 0 ? fmt::format("app-layout-recovery-{}.db", unix_ms)
                                          : fmt::format("app-layout-recovery-{}-{}.db", unix_ms, n));
    std::error_code error;
    const auto status = fs::symlink_status(candidate, error);
    // A path whose status cannot be read is returned too, so the cause shows when the backup is
    // created there instead of 1,000 names being tried in vain.
    if (error || status.type() == fs::file_type::not_found) return candidate;
  }
  return fail("Could not allocate a unique timestamped app.db backup name");
}

}  // namespace quorex::app_store
