/*
 * Gathers workspace folders from two sources into one sorted set. Registered roots that have a
 * summary, are not portable and are not in the trash go in first; then a walk of the home folder
 * keeps the folders whose bundle database yields a workspace id. Finds are held apart by canonical
 * path and checked again after the walk, so a bundle that vanished or moved meanwhile drops out.
 * One cancel flag reaches both the walk loop and the SQLite statements.
 */
#include "services/search/workspace_discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/io_error.h"
#include "core/sqlite/foreign_database.h"
#include "core/utf8.h"
#include "folder_store/folder_registry.h"
#include "folder_store/singleton_reads.h"
#include "folder_store/workspace_access/bundle_checks.h"
#include "json/json.h"
#include "platform/file_status.h"
#include "platform/known_folders.h"
#include "services/search/system_paths.h"
#include "services/search/walker.h"

namespace quorex::search {

namespace {

using platform::FileKind;
using platform::Follow;

constexpr std::uint64_t kProgressEvery = 100;
// A real bundle answers in milliseconds; a file that takes longer is no bundle.
constexpr std::chrono::milliseconds kBundleTimeLimit{2000};

// A link to a regular file counts; a folder, a dangling link or a failed status reads as false.
bool is_file_followed(const std::string& path) {
  auto status = platform::file_status(path, Follow::yes);
  return status && status->kind == FileKind::regular;
}

// The file system's root already ends in a slash: "/" gives "/.quorex", while "/home/a" gives
// "/home/a/.quorex".
std::string bundle_of(const std::string& folder) { return folder + (folder == "/" ? "" : "/") + ".quorex"; }

void emit(EventSink& events, const std::string& scan_id, std::uint64_t scanned, std::uint64_t found,
          const std::optional<std::string>& current) {
  // The payload is built inside the try too, so neither building nor sending it can end the scan.
  try {
    events.emit_all(std::string(kDiscoveryProgressEvent), workspace_discovery_progress_json(scan_id, scanned, found, current));
  } catch (...) {
    // A progress event that cannot be sent is dropped.
  }
}

}  // namespace

std::string workspace_discovery_progress_json(const std::string& scan_id, std::uint64_t scanned_dirs,
                                              std::uint64_t found_workspaces,
                                              const std::optional<std::string>& current_path) {
  json::Writer w;
  w.begin_object();
  w.key("scanId");
  w.string(scan_id);
  w.key("scannedDirs");
  w.integer(scanned_dirs);
  w.key("foundWorkspaces");
  w.integer(found_workspaces);
  if (current_path) {
    w.key("currentPath");
    w.string(*current_path);
  }
  w.end_object();
  return std::move(w).take();
}

// The checks run from cheap to costly: file status, header, open, schema, then the row. The schema
// comes before the rows so that a reader runs only against a table that exists.
Result<std::string> validate_portable_bundle(const std::string& bundle, const std::atomic_bool* cancel) {
  const std::string database = bundle + "/metadata.db";
  if (!is_file_followed(database)) {
    return fail(fmt::format("Not a Quorex Workspace Folder (metadata.db not found at '{}')", database));
  }
  // Any file can sit there: it is read as a database only with SQLite's header, and only a
  // table, never a view, of the expected name is queried.
  if (!sqlite::has_sqlite_header(database)) {
    return fail(fmt::format("Not a Quorex Workspace Folder ('{}' is not an SQLite database)", database));
  }
  auto opened = sqlite::ForeignDatabase::open(database, {.time_limit = kBundleTimeLimit, .cancel = cancel});
  if (!opened) return fail("Failed to open database: " + opened.error().message);
  sqlite::Database& db = opened->database();
  auto tables = db.query_rows<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('workspace_state', 'collection_meta')");
  if (!tables) return fail("Failed to read the schema: " + opened->explain(tables.error().message));
  auto has_table = [&](std::string_view name) {
    return std::any_of(tables->begin(), tables->end(), [&](const auto& row) { return std::get<0>(row) == name; });
  };
  // A bundle of this version names its workspace in its state row; an older one in
  // collection_meta.
  if (has_table("workspace_state")) {
    // A failed read or an empty id is not final here: a bundle that has both tables can still be
    // named by collection_meta.
    if (auto state = folder_store::read_workspace_state_row(db); state && !state->folder_id.empty()) {
      return state->folder_id;
    }
  }
  if (has_table("collection_meta")) {
    auto legacy = folder_store::read_legacy_workspace_id(db);
    if (legacy && *legacy && !(*legacy)->empty()) return **legacy;
  }
  return fail(fmt::format("Portable Workspace at '{}' has no stable workspace_id", bundle));
}

Result<std::string> canonical_path_text(const std::string& path) {
  auto canonical = platform::canonical_path(path);
  if (!canonical) return fail(fmt::format("Failed to resolve path '{}': {}", path, io_error_text(canonical.error())));
  return to_utf8_lossy(*canonical);
}

Result<std::vector<std::string>> scan_home_for_workspaces(const folder_store::FolderStore& store, EventSink& events,
                                                          const std::string& scan_id, const std::atomic_bool& cancel) {
  auto listed = folder_store::list_structured_folder_roots(store);
  if (!listed) return fail(listed.error().message());
  std::set<std::string> roots;
  for (const auto& entry : *listed) {
    // A portable bundle inside its own folder is taken only when the walk finds it.
    if (!entry.summary || entry.summary->storage_mode == folder_store::StorageMode::Portable) continue;
    if (folder_store::is_trash_path(entry.root_path)) continue;
    roots.insert(entry.root_path);
  }

  auto home_path = platform::known_folder(platform::KnownFolder::Home);
  if (!home_path || home_path->empty()) return fail(std::string("Could not resolve user home"));
  const std::string home = home_path->string();
  auto home_status = platform::file_status(home, Follow::yes);
  if (!home_status || home_status->kind != FileKind::directory) return fail(std::string("User home is not a directory"));

  // Hidden names stay skipped by default, so the walk does not yield a `.quorex` folder itself.
  // The loop therefore builds the bundle's path from its parent and probes it directly.
  WalkOptions options;
  // Lets the home folder itself be found as a workspace.
  options.yield_root = true;
  // The filter holds `home` by reference, so `home` must outlive the walker.
  options.keep = [&home](std::string_view path, bool) {
    return !is_skipped_system_path(path, home) && !folder_store::is_trash_path(path);
  };
  Walker walker(home, std::move(options));
  std::set<std::string> found;
  std::uint64_t scanned = 0;
  while (const WalkEntry* item = walker.next()) {
    // Tested before the kind, so a long run of plain files cannot delay a cancel.
    if (cancel.load()) return fail(std::string("cancelled"));
    if (item->kind != FileKind::directory) continue;
    const std::string text = to_utf8_lossy(item->path);
    const std::string bundle = bundle_of(item->path);
    if (is_file_followed(bundle + "/metadata.db") && validate_portable_bundle(bundle, &cancel)) {
      if (auto canonical = canonical_path_text(item->path)) found.insert(std::move(*canonical));
    }
    ++scanned;
    if (scanned % kProgressEvery == 0) emit(events, scan_id, scanned, found.size(), text);
  }
  // The closing event carries the final counts and no path: 250 folders give events at 100 and
  // 200, then this one with 250.
  emit(events, scan_id, scanned, found.size(), std::nullopt);

  for (const std::string& path : found) {
    if (folder_store::is_trash_path(path)) continue;
    if (!is_file_followed(bundle_of(path) + "/metadata.db")) continue;
    auto canonical = canonical_path_text(path);
    if (!canonical || folder_store::is_trash_path(*canonical)) continue;
    // `.quorex` may itself be a link, so the bundle is resolved on its own and validated at its
    // real place.
    auto bundle = canonical_path_text(bundle_of(path));
    if (!bundle || !validate_portable_bundle(*bundle, &cancel)) continue;
    roots.insert(std::move(*canonical));
  }
  // The set gives the sorted order and merges a folder that is both registered and found under the
  // same text.
  return std::vector<std::string>(roots.begin(), roots.end());
}

}  // namespace quorex::search
