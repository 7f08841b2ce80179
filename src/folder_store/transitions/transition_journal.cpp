/*
 * Writes the folder_operations rows that record how far a folder transition has come. A row begins
 * with a null terminal state, moves to the "switching" phase, and is closed with a final state;
 * recovery picks up the rows whose terminal state is still null. Callers must begin the row before
 * advancing or finalizing it, because those two only update by operation ID.
 */
#include "folder_store/transitions/transition_journal.h"

#include <limits>
#include <string>

namespace quorex::folder_store {

ProfileResult<std::int64_t> check_transition_timestamp(std::uint64_t now) {
  // SQLite integers are signed 64-bit: 9223372036854775807 passes, while 9223372036854775808 is
  // refused instead of turning negative in the cast.
  if (now > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return tl::unexpected(ProfileStoreError::invalid("Folder transition timestamp exceeds SQLite range"));
  }
  return static_cast<std::int64_t>(now);
}

ProfileResult<void> begin_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                      std::string_view kind, std::string_view phase,
                                                      const json::Value& payload, const Uuid& folder_id,
                                                      std::uint64_t now) {
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // Both timestamps start from the same value. The insert stands apart from the link below, so a
  // later error can be returned with the row already written, unless the caller holds a
  // transaction and rolls it back.
  QX_TRY(with_context(db.run("INSERT INTO folder_operations (operation_id, kind, phase, payload_json, checkpoint_json,"
                             " terminal_state, created_at_unix_ms, updated_at_unix_ms)"
                             " VALUES (?1, ?2, ?3, ?4, NULL, NULL, ?5, ?5)",
                             operation_id.to_string(), std::string(kind), std::string(phase), payload.dump(), at),
                      "failed to begin Folder transition operation"));
  auto exists = db.query_row<std::int64_t>("SELECT 1 FROM folders WHERE folder_id = ?1", folder_id.to_string());
  if (!exists) {
    // A folder not yet in the table is no error: the operation is recorded without a link.
    if (exists.error().is_no_rows()) return {};
    return tl::unexpected(
        ProfileStoreError::sqlite("failed to check Folder before linking transition", std::move(exists).error()));
  }
  return link_folder_transition_operation(db, operation_id, folder_id);
}

ProfileResult<void> link_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                     const Uuid& folder_id) {
  // OR IGNORE lets a repeated link that hits a uniqueness constraint pass without an error.
  QX_TRY(with_context(db.run("INSERT OR IGNORE INTO folder_operation_folders (operation_id, folder_id) VALUES (?1, ?2)",
                             operation_id.to_string(), folder_id.to_string()),
                      "failed to link Folder transition operation"));
  return {};
}

ProfileResult<void> advance_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                        std::uint64_t now) {
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // MAX keeps the update time from going backwards when the clock does: a stored 2000 with a new
  // time of 1500 stays 2000.
  QX_TRY(with_context(db.run("UPDATE folder_operations SET phase = 'switching',"
                             " updated_at_unix_ms = MAX(updated_at_unix_ms, ?2) WHERE operation_id = ?1",
                             operation_id.to_string(), at),
                      "failed to advance Folder transition operation"));
  return {};
}

ProfileResult<void> finalize_folder_transition_operation(sqlite::Database& db, const Uuid& operation_id,
                                                         std::string_view state, std::uint64_t now) {
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // Setting terminal_state takes the row out of recovery's query, so the disk work must be settled
  // before this call.
  QX_TRY(with_context(db.run("UPDATE folder_operations SET phase = ?2, terminal_state = ?2,"
                             " updated_at_unix_ms = MAX(updated_at_unix_ms, ?3) WHERE operation_id = ?1",
                             operation_id.to_string(), std::string(state), at),
                      "failed to finalize Folder transition operation"));
  return {};
}

}  // namespace quorex::folder_store
