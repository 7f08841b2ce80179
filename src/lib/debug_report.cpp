/*
 * Builds a diagnostic snapshot of the application: versions and folders, SQLite table counts,
 * cache sizes and the state of the workspace bundles that can be located. gather_debug_info runs
 * the collectors in turn and merges their results; the application databases and each bundle's
 * metadata.db go through the same inspect_sqlite_database. Trouble with a single item is stored
 * beside it as an empty optional or an error text, so the rest of the report is still built. A
 * failure to list the registered roots is different: it replaces the whole report with an error.
 */
#include "lib/debug_report.h"

#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include "artifact_cache/artifact_cache.h"
#include "core/file_bytes.h"
#include "core/quorex_home.h"
#include "core/sqlite/database.h"
#include "core/sqlite/foreign_database.h"
#include "core/utf8.h"
#include "folder_store/folder_registry.h"
#include "folder_store/portable_inspection.h"
#include "folder_store/workspace_access/workspace_resolution.h"
#include "folder_store/workspace_health.h"
#include "shell/startup_context.h"

namespace quorex::lib {

namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#elif defined(__i386__)
constexpr const char* kArch = "x86";
#elif defined(__arm__)
constexpr const char* kArch = "arm";
#elif defined(__riscv)
constexpr const char* kArch = "riscv64";
#else
constexpr const char* kArch = "unknown";
#endif

// Native paths on Linux are plain bytes and need not be UTF-8. The lossy conversion yields text
// fit for JSON, but the text of an oddly encoded name may no longer match the name on disk.
std::string path_text(const fs::path& path) { return to_utf8_lossy(path.native()); }

// A null name stands for the home itself. With the home at /home/u/.quorex, "state" gives
// "/home/u/.quorex/state"; when the home did not resolve, the result is empty and the reason is
// dropped.
std::optional<std::string> joined(const Result<fs::path>& home, const char* name) {
  if (!home) return std::nullopt;
  return path_text(name == nullptr ? *home : *home / name);
}

// Looks at the entry itself and not at what it links to, so a dangling symbolic link counts as
// present. A lookup that fails, for instance for lack of permission, reads as absent.
bool has_metadata(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Follows links, unlike has_metadata, so a dangling link is reported as existing but without a
// size.
std::optional<std::uint64_t> size_of(const fs::path& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// For a database whose location could not even be worked out: the path stays empty and exists
// stays false.
DbInfo failed_entry(std::string name, std::string error) {
  DbInfo info;
  info.name = std::move(name);
  info.error = std::move(error);
  return info;
}

const std::string& identifier(const shell::App& app) { return app.context().identity.identifier; }

// A table name cannot be bound as a statement parameter, so it is spliced in as a quoted
// identifier with inner quotes doubled: the name a"b becomes "a""b". Without the doubling such a
// name would end the identifier early.
DebugTableEntry count_table_rows(sqlite::ForeignDatabase& db, const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += '"';
  auto counted = db.database().query_row<std::int64_t>("SELECT COUNT(*) FROM " + quoted);
  // A failed count keeps its table in the list with an error in place of the number, so one broken
  // table does not hide the others.
  if (!counted) return {name, std::nullopt, db.explain(counted.error().message)};
  return {name, std::get<0>(*counted), std::nullopt};
}

// Gives the "version" number of a JSON object. A value of 3 is returned as 3, while -1, 2.5 or the
// string "3" gives nothing, as do an unreadable file, invalid UTF-8, malformed JSON and a missing
// key.
std::optional<std::uint32_t> read_schema_version(const fs::path& schema) {
  auto bytes = read_file_bytes(schema);
  if (!bytes) return std::nullopt;
  const std::string& text = *bytes;
  if (!is_valid_utf8(text)) return std::nullopt;
  // Exceptions are turned off for this parse, so malformed text comes back as a discarded value,
  // which the next line tests.
  auto document = json::Value::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  auto version = document.find("version");
  if (version == document.end()) return std::nullopt;
  if (version->is_number_unsigned()) return static_cast<std::uint32_t>(version->get<std::uint64_t>());
  if (version->is_number_integer() && version->get<std::int64_t>() >= 0)
    return static_cast<std::uint32_t>(version->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

RuntimeInfo collect_debug_paths(shell::App& app) {
  RuntimeInfo info;
  info.app_version = QUOREX_VERSION;
  // These functions report the WebKitGTK library loaded at run time, not the headers used for the
  // build. The parts 2, 44 and 1 become "2.44.1".
  info.shell_version = fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                                   webkit_get_micro_version());
  info.os = "linux";
  info.arch = kArch;
  info.family = "unix";
  // Resolved once, so that every path below is built on the same home. The joined paths are not
  // checked for existence here.
  auto home = home::resolve_quorex_home();
  info.quorex_home = joined(home, nullptr);
  info.config_path = joined(home, "config.toml");
  info.state_dir = joined(home, "state");
  info.data_dir = joined(home, "data");
  info.plugins_dir = joined(home, "plugins");
  if (home) info.app_db_path = path_text(*home / "data" / "app.db");
  info.themes_dir = joined(home, "themes");
  // The cache folder and the legacy data folder are looked up by the application's identifier and
  // not under the home, so they can be filled in even when the home is not.
  if (auto cache = home::resolve_app_cache_dir(identifier(app))) info.app_cache_dir = path_text(*cache);
  if (auto data = home::resolve_app_data_dir(identifier(app))) info.legacy_app_data_dir = path_text(*data);
  return info;
}

std::vector<DebugTableEntry> debug_table_entries(sqlite::ForeignDatabase& db, const std::vector<std::string>& names) {
  std::vector<DebugTableEntry> entries;
  entries.reserve(names.size());
  for (const auto& name : names) entries.push_back(count_table_rows(db, name));
  return entries;
}

DbInfo inspect_sqlite_database(std::string label, const fs::path& path, const sqlite::ForeignOptions& options) {
  DbInfo info;
  info.name = std::move(label);
  info.path = path_text(path);
  // A missing file is no error: the entry goes back with exists false, no error text, and no
  // attempt to open it.
  if (!has_metadata(path)) return info;
  info.exists = true;
  info.size_bytes = size_of(path);
  // Plug-ins shape their own tables in plugins.db, so it is read as a file from outside.
  auto foreign = sqlite::ForeignDatabase::open(path, options);
  if (!foreign) {
    info.error = "open: " + foreign.error().message;
    return info;
  }
  // Borrowed from foreign, which has to stay alive until the counts below are done.
  sqlite::Database* db = &foreign->database();
  std::vector<std::string> names;
  {
    // The inner block makes the listing statement go out of scope before the row counts run on the
    // same connection. The filter leaves out SQLite's own tables, such as sqlite_sequence, and the
    // ordering keeps reports comparable.
    auto statement =
        db->prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    if (!statement) {
      info.error = "Failed to prepare sqlite_master query: " + statement.error().message;
      return info;
    }
    while (true) {
      auto row = statement->step();
      // A failed step ends the listing just as the last row does; the names read up to then are
      // still counted.
      if (!row || !*row) break;
      if (auto name = statement->read_text(0)) names.push_back(std::move(*name));
    }
  }
  info.tables = debug_table_entries(*foreign, names);
  return info;
}

std::vector<DbInfo> collect_debug_databases(shell::App& app) {
  std::vector<DbInfo> databases;
  if (auto path = home::app_db_path()) {
    databases.push_back(inspect_sqlite_database("app.db (~/.quorex/data/)", *path));
  } else {
    databases.push_back(failed_entry("app.db", path.error()));
  }
  if (auto path = home::plugins_db_path()) {
    databases.push_back(inspect_sqlite_database("plugins.db (~/.quorex/data/)", *path));
  } else {
    databases.push_back(failed_entry("plugins.db", path.error()));
  }
  // The legacy database gets an entry when its file is there or its folder cannot be resolved.
  // When the folder resolves and holds no plugins.db, nothing is added, so a missing entry is the
  // normal case.
  auto data = home::resolve_app_data_dir(identifier(app));
  if (!data) {
    databases.push_back(failed_entry("plugins.db (legacy)", "app_config_dir: " + data.error()));
  } else if (has_metadata(*data / "plugins.db")) {
    databases.push_back(inspect_sqlite_database("plugins.db (legacy, application data folder)", *data / "plugins.db"));
  }
  return databases;
}

media::CacheStatistics collect_debug_caches(shell::App& app) {
  auto cache_dir = home::resolve_app_cache_dir(identifier(app));
  media::CacheStatistics caches;
  // A registered cache service supplies the statistics itself, with an empty path standing for an
  // unresolved cache folder. Without the service the folder is measured directly, and without a
  // folder as well there is just an error text.
  if (auto cache = app.state<artifact_cache::ArtifactCache>()) {
    caches = media::cache_statistics(cache.get(), cache_dir ? *cache_dir : fs::path());
  } else if (!cache_dir) {
    caches.thumbnail_cache.error = std::string(artifact_cache::kArtifactCacheNotActive);
  } else {
    caches.thumbnail_cache = media::dir_stat(*cache_dir / "artifact-cache");
  }
  if (cache_dir) {
    caches.app_cache_dir = media::dir_stat(*cache_dir);
  } else {
    // Replaces whatever cache_statistics stored here for the empty path, so that no leftover
    // figures appear beside the error.
    caches.app_cache_dir = media::DirStat{};
    caches.app_cache_dir.error = "app_cache_dir unavailable";
  }
  return caches;
}

WorkspaceDebugInfo inspect_workspace_bundle(const workspace::WorkspaceDescriptor& location, bool developer_hidden) {
  WorkspaceDebugInfo info;
  const fs::path storage_root(location.storageRoot);
  info.exists = has_metadata(fs::path(location.rootPath));
  info.root_path = location.rootPath;
  info.workspace_id = location.workspaceId;
  // Any mode other than "portable" is shown as "Local", including one this code does not know.
  info.storage_mode = location.storageMode == "portable" ? "Portable" : "Local";
  info.storage_root = path_text(storage_root);
  // Fixed text: workspace_debug_reports calls this just for roots whose lookup found a workspace.
  info.registry_status = "Active";
  info.developer_hidden = developer_hidden;
  info.bundle_exists = has_metadata(storage_root);
  info.bundle_health = std::string(folder_store::bundle_health_name(folder_store::workspace_bundle_health(location)));
  const fs::path schema = storage_root / "schema.json";
  info.schema_file = FileInfo{path_text(schema), has_metadata(schema), size_of(schema)};
  info.metadata_db =
      inspect_sqlite_database("metadata.db", storage_root / "metadata.db", {.schema_checks_json = true});
  // The version stays empty both when schema.json is missing and when it holds no usable version;
  // schema_file.exists tells the two apart.
  if (info.schema_file.exists) info.schema_version = read_schema_version(schema);
  return info;
}

std::vector<WorkspaceDebugInfo> workspace_debug_reports(const folder_store::FolderStore& store,
                                                        const std::vector<folder_store::StructuredRootEntry>& rows) {
  std::vector<WorkspaceDebugInfo> reports;
  for (const auto& root : rows) {
    // The folder id is the key for reading the hidden flag below, so a row without one is skipped.
    if (!root.folder_id) continue;
    auto located = folder_store::resolve_workspace_path(store, root.root_path);
    // The result wraps an optional: the first test catches a failed lookup, the second one that
    // found nothing.
    if (!located || !*located) continue;
    auto hidden = folder_store::read_developer_hidden(store, *root.folder_id);
    // A flag that cannot be read counts as not hidden, and the workspace is still reported.
    reports.push_back(inspect_workspace_bundle(**located, hidden && *hidden));
  }
  return reports;
}

Result<DebugInfo> gather_debug_info(shell::App& app, const folder_store::FolderStore& store) {
  // The startup state and the migration diagnostics are not filled in below, so the report carries
  // their defaults: "ready" and an empty list.
  DebugInfo info;
  info.runtime = collect_debug_paths(app);
  info.app_dbs = collect_debug_databases(app);
  info.caches = collect_debug_caches(app);
  auto roots = folder_store::list_structured_folder_roots(store);
  if (!roots) return fail(roots.error().message());
  info.workspaces = workspace_debug_reports(store, *roots);
  return info;
}

}  // namespace quorex::lib
