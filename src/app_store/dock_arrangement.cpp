/*
 * Loads and saves the one dock arrangement text, kept in the row whose singleton is 1;
 * set_dock_arrangement wraps the lock-free save_dock_arrangement in the app.db lock.
 */
#include "app_store/dock_arrangement.h"

namespace quorex::app_store {

Result<std::optional<std::string>> get_dock_arrangement(AppDbState& state) {
  return state.with_connection([](sqlite::Database& db) -> Result<std::optional<std::string>> {
    auto row = db.query_row<std::string>("SELECT snapshot_json FROM dock_arrangement WHERE singleton = 1");
    if (row) return std::optional<std::string>(std::get<0>(std::move(*row)));
    // A missing row means nothing was saved yet, so it is a success without a value; other errors
    // fail.
    if (row.error().is_no_rows()) return std::optional<std::string>();
    return fail("Failed to load Dock Arrangement: " + row.error().message);
  });
}

Status save_dock_arrangement(sqlite::Database& db, std::string_view snapshot_json) {
  // The fixed key 1 sends a second save into the conflict branch, which overwrites the text
  // instead of adding a row.
  auto saved = db.run(
      "INSERT INTO dock_arrangement(singleton, snapshot_json) VALUES (1, ?1)"
      " ON CONFLICT(singleton) DO UPDATE SET snapshot_json = excluded.snapshot_json",
      snapshot_json);
  if (!saved) return fail("Failed to save Dock Arrangement: " + saved.error().message);
  return {};
}

Status set_dock_arrangement(AppDbState& state, std::string_view snapshot_json) {
  return state.with_connection([&](sqlite::Database& db) { return save_dock_arrangement(db, snapshot_json); });
}

}  // namespace quorex::app_store
