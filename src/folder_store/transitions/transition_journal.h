#pragma once

// The folder_operations journal of the folder transitions. Each operation is one statement on
// the profile connection, outside any transaction of its own.

#include <cstdint>
#include <string_view>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/profile_store_error.h"
#include "json/json.h"

namespace quorex::folder_store {

// The time as a signed 64-bit number; "Folder transition timestamp exceeds SQLite range" above.
ProfileResult<std::int64_t> check_transition_timestamp(std::uint64_t now);

// Inserts the row (payload written compactly, keys in byte order) and links it to the folder
// when the folder is in `folders`.
ProfileResult<void> begin_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                      std::string_view kind, std::string_view phase,
                                                      const json::Value& payload, const Uuid& folder_id,
                                                      std::uint64_t now);
ProfileResult<void> link_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                     const Uuid& folder_id);
ProfileResult<void> advance_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                        std::uint64_t now);
// `state` is "completed" or "failed": both the phase and the terminal state.
ProfileResult<void> finalize_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                         std::string_view state, std::uint64_t now);

}  // namespace quorex::folder_store
