/*
 * Moves Layouts and the dock arrangement out of session.json into the application database. The
 * job parses the file, takes the migrated keys out of the document and gathers their contents in a
 * Migration, reading either the newer "layoutState" form or the older three-key form. It then
 * stores the result in the database and writes the reduced document back last. With no such keys
 * left, a later start only opens the database.
 */
#include "startup_updates/jobs/work_environment_session.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "app_store/app_database.h"
#include "app_store/dock_arrangement.h"
#include "app_store/layout_catalog.h"
#include "core/durable_file.h"
#include "core/read_file.h"
#include "folder_store/session_layout_entries.h"
#include "json/read.h"
#include "lib/session_store.h"
#include "core/staged_name.h"

namespace quorex::startup_updates::jobs {

namespace fs = std::filesystem;

namespace {

std::int64_t now_unix_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which is stored as 0.
  return ms < 0 ? 0 : ms;
}

// Erases the key as it hands out the value, so what remains in the document is what gets written
// back. A key holding null still yields a value; only an absent key gives nullopt.
std::optional<json::Value> take(json::Value& document, const char* key) {
  auto it = document.find(key);
  if (it == document.end()) return std::nullopt;
  json::Value value = std::move(*it);
  document.erase(it);
  return value;
}

// Old files may hold times the Layout table refuses; one such record must not stop every
// start, so its times are brought into order and the change is logged.
void clamp_times(std::vector<app_store::LayoutRecord>& records) {
  for (auto& record : records) {
    if (record.created_at_unix_ms >= 0 && record.updated_at_unix_ms >= record.created_at_unix_ms) continue;
    const auto created = std::max<std::int64_t>(record.created_at_unix_ms, 0);
    // Uses the corrected creation time: created 50, updated 20 becomes 50 and 50, while created
    // -5, updated -9 becomes 0 and 0.
    const auto updated = std::max(record.updated_at_unix_ms, created);
    std::fprintf(stderr,
                 "quorex: Layout %s of the old session file had times out of order (created %lld, updated %lld); "
                 "stored with created %lld, updated %lld\n",
                 record.id.c_str(), static_cast<long long>(record.created_at_unix_ms),
                 static_cast<long long>(record.updated_at_unix_ms), static_cast<long long>(created),
                 static_cast<long long>(updated));
    record.created_at_unix_ms = created;
    record.updated_at_unix_ms = updated;
  }
}

// A session file that does not parse cannot be migrated, and failing would stop every start.
// Its bytes are copied beside it under a fresh name and the original is left to the
// interface, which owns the file and falls back to defaults when it cannot read it.
Result<fs::path> back_up_unparseable_session(const fs::path& session_path, std::string_view bytes) {
  const auto folder = session_path.parent_path();
  fs::path backup;
  std::error_code error;
  // Tries names until one is free, so an earlier backup is not overwritten.
  do {
    backup = folder / temporary_name("session-unparseable-", ".json");
  } while (fs::exists(backup, error));
  auto written = write_file_durably(backup, bytes, staged_name(backup.filename().native(), staged_kind::save));
  if (!written) return fail("Failed to back up unparseable session.json: " + written.error());
  return backup;
}

// What one run has to store. Empty records leave the database's catalog untouched, an absent
// dock_text leaves its dock arrangement, and rewrite says that keys were taken out, so the file
// must be saved.
struct Migration {
  std::vector<app_store::LayoutRecord> records;
  std::optional<std::string> active;
  std::optional<std::string> dock_text;
  bool rewrite = false;
};

Status read_newer_form(const json::Value& state, Migration& out) {
  if (!state.is_object()) return fail("Layout store is malformed");
  auto version = state.find("version");
  // A negative or fractional version is not an unsigned number and counts as malformed; of the
  // rest, only 1 passes the checks below.
  if (version == state.end() || !version->is_number_unsigned()) return fail("Layout store is malformed");
  const auto v = version->get<std::uint64_t>();
  if (v > 1) return fail("Layout store version " + std::to_string(v) + " is newer than supported version 1");
  if (v == 0) return fail("Layout store is malformed");
  auto layouts = state.find("layouts");
  out.records = folder_store::read_session_layout_entries(layouts == state.end() ? json::Value() : *layouts);
  if (!out.records.empty()) {
    lib::make_layout_names_unique(out.records);
    // The first Layout is the fallback: an activeLayoutId that is missing, not a string or matches
    // no record leaves it active.
    out.active = out.records.front().id;
    if (auto active = state.find("activeLayoutId"); active != state.end() && active->is_string()) {
      for (const auto& record : out.records) {
        if (record.id == active->get<std::string>()) out.active = record.id;
      }
    }
  }
  return {};
}

Status read_older_form(json::Value& document, Migration& out) {
  auto layouts = take(document, "layouts");
  auto loaded = take(document, "loadedLayoutId");
  auto session = take(document, "session-main");
  // With none of the three keys present, rewrite stays false and the file is not touched on their
  // account.
  if (!layouts && !loaded && !session) return {};
  out.records = folder_store::read_session_layout_entries(layouts ? *layouts : json::Value::array());
  // Points into session, which therefore has to outlive its use below.
  const json::Value* snapshot = session && session->is_object() ? &*session : nullptr;
  std::optional<std::string> loaded_id;
  if (loaded && loaded->is_string()) loaded_id = loaded->get<std::string>();
  // Points into out.records, so it is used only in the branch that does not insert; an insertion
  // could move the records.
  app_store::LayoutRecord* loaded_record = nullptr;
  for (auto& record : out.records) {
    if (loaded_id && record.id == *loaded_id) loaded_record = &record;
  }
  if (loaded_record != nullptr) {
    if (snapshot != nullptr) {
      // The session's own snapshot replaces the one saved in the loaded Layout, and its update
      // time moves to now.
      loaded_record->snapshot_json = QX_TRY(lib::encode_session_value(*snapshot));
      loaded_record->updated_at_unix_ms = now_unix_ms();
    }
    out.active = *loaded_id;
  } else if (snapshot != nullptr) {
    // A session that belongs to no known Layout is kept as a new default one, placed first and
    // made active.
    auto record = lib::new_default_layout_record(QX_TRY(lib::encode_session_value(*snapshot)));
    out.active = record.id;
    out.records.insert(out.records.begin(), std::move(record));
  } else if (!out.records.empty()) {
    out.active = out.records.front().id;
  }
  // Runs after the insertion, so the new record's name is checked against the others too.
  lib::make_layout_names_unique(out.records);
  out.rewrite = true;
  return {};
}

}  // namespace

Status work_environment_session_job(const StartupJobContext& context) {
  const auto session_path = context.quorex_home / "state" / "session.json";
  const auto db_path = context.quorex_home / "data" / "app.db";
  Migration migration;
  json::Value document;
  std::error_code error;
  if (fs::is_regular_file(session_path, error)) {
    auto text = read_whole_file(session_path);
    if (!text) return fail("Failed to read session.json: " + text.error());
    auto parsed = json::parse(*text);
    if (parsed) {
      document = std::move(*parsed);
    } else {
      const auto backup = QX_TRY(back_up_unparseable_session(session_path, *text));
      std::fprintf(stderr, "quorex: session.json could not be parsed (%s); skipped its migration, copy kept at %s\n",
                   parsed.error().display().c_str(), backup.c_str());
    }
  }
  // A missing or unparseable file leaves the document null, so the migration is skipped but the
  // database is still opened or created.
  if (document.is_object()) {
    if (auto dock = take(document, "layoutConfig")) {
      migration.dock_text = QX_TRY(lib::encode_session_value(std::move(*dock)));
      migration.rewrite = true;
    }
    if (auto state = take(document, "layoutState")) {
      QX_TRY_VOID(read_newer_form(*state, migration));
      // The newer form wins: leftovers of the older one are dropped unread, or the next start
      // would take them for a session to migrate and replace the catalog.
      take(document, "layouts");
      take(document, "loadedLayoutId");
      take(document, "session-main");
      migration.rewrite = true;
    } else {
      QX_TRY_VOID(read_older_form(document, migration));
    }
  }

  auto db = QX_TRY(app_store::open_or_create_app_db(db_path));
  if (!migration.records.empty()) {
    // Must come before the catalog is stored, because the table refuses such times.
    clamp_times(migration.records);
    QX_TRY_VOID(app_store::replace_layout_catalog(db, migration.records, migration.active));
  }
  if (migration.dock_text) QX_TRY_VOID(app_store::save_dock_arrangement(db, *migration.dock_text));
  // Saved only after the database has taken the data: if a step above fails, the old keys are
  // still on disk and the next start migrates them again.
  if (migration.rewrite) QX_TRY_VOID(lib::write_session_json(session_path, document));
  return {};
}

}  // namespace quorex::startup_updates::jobs
