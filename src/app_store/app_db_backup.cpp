#include "app_store/app_db_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

constexpr int kPagesPerStep = 5;
constexpr std::chrono::milliseconds kPauseBetweenSteps{25};

void remove_backup_files(const fs::path& target) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(target.native() + suffix), ignored);
}

Status flush_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to flush app.db backup: " + io_error_text(errno));
  int failed = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (failed != 0) return fail("Failed to flush app.db backup: " + io_error_text(failed));
  return {};
}

// Copies into the reserved, empty target; the caller removes it on failure.
Status copy_into(sqlite::Database& source, const fs::path& target) {
  {
    auto opened = sqlite::Database::open(target, {.create = true, .threading = sqlite::Threading::MultiThread});
    if (!opened) return fail("Failed to create app.db backup: " + opened.error().message);
    sqlite::Database destination = std::move(*opened);

    std::unique_ptr<sqlite3_backup, decltype(&sqlite3_backup_finish)> backup(
        sqlite3_backup_init(destination.handle(), "main", source.handle(), "main"), &sqlite3_backup_finish);
    if (!backup) return fail(fmt::format("Failed to start app.db backup: {}", sqlite3_errmsg(destination.handle())));
    int rc = SQLITE_OK;
    while (true) {
      rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
      std::this_thread::sleep_for(kPauseBetweenSteps);
    }
    int finished = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
      return fail(fmt::format("Failed to copy app.db backup: {}", sqlite3_errmsg(destination.handle())));
    }
  }
  QX_TRY_VOID(flush_file(target));
  if (target.has_parent_path()) {
    auto synced = sync_directory(target.parent_path());
    if (!synced) return fail("Failed to flush app.db backup: " + synced.error());
  }
  return {};
}

}  // namespace

Status write_app_database_backup(AppDbState& state, const fs::path& target) {
  return state.with_connection([&](sqlite::Database& source) -> Status {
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
    auto copied = copy_into(source, target);
    if (!copied) remove_backup_files(target);
    return copied;
  });
}

Result<fs::path> choose_app_db_backup_path(const fs::path& folder, std::int64_t unix_ms) {
  for (int n = 0; n <= 999; ++n) {
    fs::path candidate = folder / (n == 0 ? fmt::format("app-layout-recovery-{}.db", unix_ms)
                                          : fmt::format("app-layout-recovery-{}-{}.db", unix_ms, n));
    std::error_code error;
    const auto status = fs::symlink_status(candidate, error);
    if (error || status.type() == fs::file_type::not_found) return candidate;
  }
  return fail("Could not allocate a unique timestamped app.db backup name");
}

}  // namespace quorex::app_store
