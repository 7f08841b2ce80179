#pragma once

#include <cstdint>
#include <filesystem>

#include "app_store/app_db_state.h"
#include "core/result.h"

namespace quorex::app_store {

// Copies the whole managed database, under its lock, into a new file at `target` with
// SQLite's online backup (5 pages a step, 25 ms pause between steps) and flushes it. The
// target must not exist yet; a backup that fails removes the file it created.
Status write_app_database_backup(AppDbState& state, const std::filesystem::path& target);

// The first free name in `folder` of "app-layout-recovery-<unix_ms>.db",
// "app-layout-recovery-<unix_ms>-1.db" … "-999.db"; anything at a name (a dangling link
// included) makes it taken.
Result<std::filesystem::path> choose_app_db_backup_path(const std::filesystem::path& folder, std::int64_t unix_ms);

}  // namespace quorex::app_store
