/*
 * Stores Layouts and the id of the active one in the application database. The functions that take
 * AppDbState hold its lock for their whole run and pass the connection to helpers that take none,
 * so a helper must not call back into them. Both writers of several rows open a transaction, write
 * through upsert_layout_record and commit last, so an early error return leaves the change
 * uncommitted. SQLite errors become message texts that begin with the step that failed.
 */
#include "app_store/layout_catalog.h"

#include <fmt/format.h>

#include "core/sqlite/transaction.h"

namespace quorex::app_store {

namespace {

constexpr std::string_view kReadActive = "SELECT active_layout_id FROM work_environment_state WHERE singleton = 1";

// Drops the value and keeps only success or failure, for statements whose result is not needed or
// is read afterwards from the caller's own variable.
template <class T>
Status with_cause(const sqlite::Result<T>& result, std::string_view context) {
  if (!result) return fail(fmt::format("{}: {}", context, result.error().message));
  return {};
}

// Like with_cause, but takes the result by value so that the row data can be moved out to the
// caller.
template <class T>
Result<T> value_with_cause(sqlite::Result<T> result, std::string_view context) {
  if (!result) return fail(fmt::format("{}: {}", context, result.error().message));
  return std::move(*result);
}

// No row and a failed query stay apart: the first is a success without an id, the second keeps its
// SQLite error so that each caller can add its own context.
sqlite::Result<std::optional<std::string>> read_active_layout(sqlite::Database& db) {
  auto row = db.query_row<std::string>(kReadActive);
  if (!row) {
    if (row.error().is_no_rows()) return std::optional<std::string>();
    return tl::unexpected(std::move(row).error());
  }
  return std::optional<std::string>(std::get<0>(std::move(*row)));
}

// Each part runs only when the commit carries it. Outgoing comes before upsert, so when both name
// the same Layout the full record has the last word, and an outgoing Layout must already be
// stored: the upsert of the same commit cannot create it in time.
Status apply_commit(sqlite::Database& db, const LayoutCommit& commit) {
  auto began = sqlite::Transaction::begin(db);
  QX_TRY_VOID(with_cause(began, "Failed to begin Layout commit"));
  sqlite::Transaction transaction = std::move(*began);

  if (const auto& outgoing = commit.outgoing) {
    auto changed = db.run("UPDATE layouts SET snapshot_json = ?1, updated_at_unix_ms = ?2 WHERE id = ?3",
                          outgoing->snapshot_json, outgoing->updated_at_unix_ms, outgoing->id);
    QX_TRY_VOID(with_cause(changed, "Failed to capture outgoing Layout"));
    // SQLite counts matched rows even when the values stay the same, so 0 means that no Layout has
    // this id. Failing here also abandons the rest of the commit.
    if (*changed == 0) return fail(fmt::format("Outgoing Layout {} was not found", outgoing->id));
  }
  if (commit.upsert) QX_TRY_VOID(upsert_layout_record(db, *commit.upsert));
  if (const auto& delete_id = commit.delete_id) {
    // This reads the id stored before the commit's own switch below. With A active, a commit that
    // activates B and deletes A fails here; switching to B in one commit and deleting A in the
    // next passes. With no active Layout stored, the comparison is false and the delete goes on.
    auto active = QX_TRY(value_with_cause(read_active_layout(db), "Failed to read active Layout before delete"));
    if (active == *delete_id) return fail("Cannot delete the active Layout");
    auto deleted = db.run("DELETE FROM layouts WHERE id = ?1", *delete_id);
    QX_TRY_VOID(with_cause(deleted, "Failed to delete Layout"));
    if (*deleted == 0) return fail(fmt::format("Layout {} was not found", *delete_id));
  }
  // An absent id leaves the stored active Layout as it is; it does not clear it.
  if (const auto& active = commit.active_layout_id) {
    QX_TRY_VOID(with_cause(db.run("INSERT INTO work_environment_state(singleton, active_layout_id) VALUES (1, ?1)"
                                  " ON CONFLICT(singleton) DO UPDATE SET active_layout_id = excluded.active_layout_id",
                                  *active),
                           "Failed to set active Layout"));
  }
  QX_TRY_VOID(with_cause(transaction.commit(), "Failed to commit Layout change"));
  return {};
}

// Leaves snapshot_json out of the query, so listing does not load the snapshots. The id as second
// sort key keeps the order stable for Layouts created in the same millisecond.
Result<std::vector<LayoutIdentityRecord>> read_identities(sqlite::Database& db) {
  auto prepared = db.prepare(
      "SELECT id, name, icon, color_json, created_at_unix_ms, updated_at_unix_ms FROM layouts"
      " ORDER BY created_at_unix_ms ASC, id ASC");
  QX_TRY_VOID(with_cause(prepared, "Failed to list Layout identities"));
  sqlite::Statement statement = std::move(*prepared);
  std::vector<LayoutIdentityRecord> layouts;
  // Picks the error text: a failure of the first step is reported as a failed query, one of a
  // later step as a failed decode.
  bool started = false;
  while (true) {
    auto has_row = statement.step();
    QX_TRY_VOID(
        with_cause(has_row, started ? "Failed to decode Layout identities" : "Failed to query Layout identities"));
    started = true;
    if (!*has_row) break;
    auto row = statement.read_row<std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                                  std::int64_t, std::int64_t>();
    QX_TRY_VOID(with_cause(row, "Failed to decode Layout identities"));
    auto& [id, name, icon, color_json, created, updated] = *row;
    layouts.push_back({std::move(id), std::move(name), std::move(icon), std::move(color_json), created, updated});
  }
  return layouts;
}

}  // namespace

Result<std::optional<std::string>> get_layout_snapshot(AppDbState& state, std::string_view layout_id) {
  return state.with_connection([&](sqlite::Database& db) -> Result<std::optional<std::string>> {
    auto row = db.query_row<std::string>("SELECT snapshot_json FROM layouts WHERE id = ?1", layout_id);
    // Must come before with_cause, which would turn an unknown id into a failure.
    if (!row && row.error().is_no_rows()) return std::optional<std::string>();
    QX_TRY_VOID(with_cause(row, "Failed to load Layout snapshot"));
    return std::optional<std::string>(std::get<0>(std::move(*row)));
  });
}

Status commit_layout(AppDbState& state, const LayoutCommit& commit) {
  return state.with_connection([&](sqlite::Database& db) { return apply_commit(db, commit); });
}

Result<WorkEnvironmentCatalogRecord> list_work_environment_catalog(AppDbState& state) {
  return state.with_connection([](sqlite::Database& db) -> Result<WorkEnvironmentCatalogRecord> {
    WorkEnvironmentCatalogRecord catalog;
    catalog.active_layout_id = QX_TRY(value_with_cause(read_active_layout(db), "Failed to read active Layout"));
    catalog.layouts = QX_TRY(read_identities(db));
    return catalog;
  });
}

Result<std::string> encode_work_environment_catalog_reply(const WorkEnvironmentCatalogRecord& catalog) {
  return json::to_json(catalog);
}

// The conflict branch updates the existing row in place and overwrites its creation time too, so
// an upsert can move a Layout within the listing order.
Status upsert_layout_record(sqlite::Database& db, const LayoutRecord& record) {
  auto done = db.run(
      "INSERT INTO layouts (id, name, icon, color_json, created_at_unix_ms, updated_at_unix_ms, snapshot_json)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
      " ON CONFLICT(id) DO UPDATE SET name = excluded.name, icon = excluded.icon, color_json = excluded.color_json,"
      " created_at_unix_ms = excluded.created_at_unix_ms, updated_at_unix_ms = excluded.updated_at_unix_ms,"
      " snapshot_json = excluded.snapshot_json",
      record.id, record.name, record.icon, record.color_json, record.created_at_unix_ms, record.updated_at_unix_ms,
      record.snapshot_json);
  return with_cause(done, fmt::format("Failed to upsert Layout {}", record.id));
}

// Clears both tables before inserting, so Layouts absent from `records` are gone afterwards. If
// two records share an id, the later one wins through the upsert. An error at any step returns
// before the commit.
Status replace_layout_catalog(sqlite::Database& db, const std::vector<LayoutRecord>& records,
                              const std::optional<std::string>& active_layout_id) {
  auto began = sqlite::Transaction::begin(db);
  QX_TRY_VOID(with_cause(began, "Failed to begin Layout catalog replace"));
  sqlite::Transaction transaction = std::move(*began);
  QX_TRY_VOID(with_cause(db.run("DELETE FROM work_environment_state"), "Failed to clear active Layout"));
  QX_TRY_VOID(with_cause(db.run("DELETE FROM layouts"), "Failed to clear Layout catalog"));
  for (const auto& record : records) QX_TRY_VOID(upsert_layout_record(db, record));
  // Without an id the state row stays deleted, and the catalog then reads as having no active
  // Layout. A plain INSERT is enough because the table was emptied above.
  if (active_layout_id) {
    QX_TRY_VOID(with_cause(
        db.run("INSERT INTO work_environment_state(singleton, active_layout_id) VALUES (1, ?1)", *active_layout_id),
        "Failed to set migrated active Layout"));
  }
  QX_TRY_VOID(with_cause(transaction.commit(), "Failed to commit migrated Layouts"));
  return {};
}

}  // namespace quorex::app_store
