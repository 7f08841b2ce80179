#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app_store/app_db_state.h"
#include "core/result.h"

namespace quorex::app_store {

// The stored dock arrangement text; none when none was ever saved.
Result<std::optional<std::string>> get_dock_arrangement(AppDbState& state);

// Replaces the stored text (it must not be empty); no lock, for a connection the caller holds.
Status save_dock_arrangement(sqlite::Database& db, std::string_view snapshot_json);

// save_dock_arrangement on the managed connection, under its lock.
Status set_dock_arrangement(AppDbState& state, std::string_view snapshot_json);

}  // namespace quorex::app_store
