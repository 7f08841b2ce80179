#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app_store/app_db_state.h"
#include "core/result.h"

namespace quorex::app_store {

// Copies the whole managed database into a new file at `target` with SQLite's online backup,
// holding the app.db lock only for each step of 64 pages, and flushes it. A busy source is
// retried for about 5 s, never while holding the lock. The target must not exist yet; a
// backup that fails removes the file it created.
Status write_app_database_backup(AppDbState& state, const std::filesystem::path& target);

// Calls `step` (one sqlite3_backup_step) until it answers anything but SQLITE_OK, and
// answers that; SQLITE_BUSY and SQLITE_LOCKED are retried after `pause`, at most
// `busy_retries` times in a row.
int run_backup_steps(const std::function<int()>& step, int busy_retries, std::chrono::milliseconds pause);

// The first free name in `folder` of "app-layout-recovery-<unix_ms>.db",
// "app-layout-recovery-<unix_ms>-1.db" … "-999.db"; anything at a name (a dangling link
// included) makes it taken.
Result<std::filesystem::path> choose_app_db_backup_path(const std::filesystem::path& folder, std::int64_t unix_ms);

}  // namespace quorex::app_store
