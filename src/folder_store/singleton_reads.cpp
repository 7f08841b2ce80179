/*
 * Reads the one-row state tables into plain structs. Each function names its column types and its
 * SELECT, and one template runs the cached statement and fills the struct from the resulting
 * tuple.
 */
#include "folder_store/singleton_reads.h"

#include <tuple>

#include "core/sqlite/statement_cache.h"

namespace quorex::folder_store {

namespace {

// Values are matched by position alone: `Columns`, the SELECT list and the fields of `Row` must
// share one order. Swapping folder_id and store_generation in a query would still compile, as both
// are text, and silently exchange them. Brace initialization does refuse a narrowing type, such as
// a 64-bit column for a 32-bit field.
template <class Row, class... Columns>
sqlite::Result<Row> read_singleton(sqlite::Database& db, std::string_view sql) {
  auto columns = QX_TRY(sqlite::query_row_cached<Columns...>(db, sql));
  return std::apply([](auto&&... values) { return Row{std::move(values)...}; }, std::move(columns));
}

}  // namespace

sqlite::Result<WorkspaceStateRow> read_workspace_state_row(sqlite::Database& bundle) {
  return read_singleton<WorkspaceStateRow, std::string, std::string, std::int32_t, std::int64_t, std::int64_t>(
      bundle,
      "SELECT folder_id, store_generation, schema_version, commit_revision, outbox_retention_floor"
      " FROM workspace_state WHERE singleton = 1");
}

// The two text columns can be NULL, as in the row a new bundle is seeded with, hence the optional
// types.
sqlite::Result<PresentationCoordinationRow> read_presentation_coordination_row(sqlite::Database& bundle) {
  return read_singleton<PresentationCoordinationRow, std::optional<std::string>, std::int64_t,
                        std::optional<std::string>>(
      bundle,
      "SELECT observed_hash, presentation_revision, pending_operation_id"
      " FROM presentation_coordination WHERE singleton = 1");
}

sqlite::Result<WorkspaceStateIdentity> read_workspace_state_identity(sqlite::Database& bundle) {
  return read_singleton<WorkspaceStateIdentity, std::string, std::string, std::int64_t>(
      bundle, "SELECT folder_id, store_generation, commit_revision FROM workspace_state WHERE singleton = 1");
}

sqlite::Result<ProfileIdentity> read_profile_identity(sqlite::Database& profile) {
  return read_singleton<ProfileIdentity, std::string, std::string>(
      profile, "SELECT profile_id, store_generation FROM profile_state WHERE singleton = 1");
}

// Leaves out store_generation, so this row alone cannot tell two generations of one folder apart.
sqlite::Result<WorkspaceCommitRow> read_workspace_commit_state(sqlite::Database& bundle) {
  return read_singleton<WorkspaceCommitRow, std::string, std::int64_t>(
      bundle, "SELECT folder_id, commit_revision FROM workspace_state WHERE singleton = 1");
}

}  // namespace quorex::folder_store
