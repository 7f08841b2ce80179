/*
 * Defines the report as nested plain structs together with the JSON shape of each. DebugInfo is
 * the root, and gather_debug_info fills it from the narrower collectors declared at the end.
 * DbInfo serves both the application's databases and each workspace's metadata database. The
 * json_description templates tie the fields to camelCase keys, so a new field reaches the JSON
 * only when it is added to the struct and to its description. An empty optional means a value that
 * does not apply or could not be found out.
 */
#pragma once

// The settings window's debug report: the resolved paths, the application's databases with
// the row count of each table, the cache folders' sizes and every registered workspace's
// bundle. It writes nothing and opens each database read-only.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite/foreign_database.h"
#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "json/json.h"
#include "services/media/cache_statistics.h"
#include "shell/app.h"
#include "workspace/model/results.h"

namespace quorex::sqlite {
class ForeignDatabase;
}  // namespace quorex::sqlite

namespace quorex::lib {

// The first five fields are filled on every run; the optional ones stay empty when the folder they
// rest on could not be resolved.
struct RuntimeInfo {
  std::string app_version;
  std::string shell_version;
  std::string os;
  std::string arch;
  std::string family;
  // This field and the six after it come from one lookup of the home, so they are all present or
  // all empty.
  std::optional<std::string> quorex_home;
  std::optional<std::string> config_path;
  std::optional<std::string> state_dir;
  std::optional<std::string> data_dir;
  std::optional<std::string> plugins_dir;
  std::optional<std::string> app_db_path;
  std::optional<std::string> themes_dir;
  // This and the next field are resolved from the application's identifier, each on its own, and
  // do not depend on quorex_home.
  std::optional<std::string> app_cache_dir;
  std::optional<std::string> legacy_app_data_dir;
};

// count_table_rows sets exactly one of row_count and error. A count of 0 therefore means an empty
// table, not a failed count.
struct DebugTableEntry {
  std::string name;
  std::optional<std::int64_t> row_count;
  std::optional<std::string> error;
};

// The fields are read together. No error and exists false means the file is missing; an error with
// an empty path means its location was not resolved; an error with exists true means that opening
// the file or listing its tables failed.
struct DbInfo {
  std::string name;
  std::string path;
  bool exists = false;
  // Empty when the file is missing or its size could not be read.
  std::optional<std::uint64_t> size_bytes;
  // Stays empty when there is a database-level error. Failures of single counts are kept in the
  // entries instead.
  std::vector<DebugTableEntry> tables;
  std::optional<std::string> error;
};

// The existence test looks at the entry itself and the size at the target of a link, so exists can
// be true with no size.
struct FileInfo {
  std::string path;
  bool exists = false;
  std::optional<std::uint64_t> size_bytes;
};

// Two places are described: exists speaks of root_path, the workspace folder, and bundle_exists of
// storage_root, where the bundle is kept. One can be there without the other.
struct WorkspaceDebugInfo {
  std::string root_path;
  std::string workspace_id;
  // Either "Portable" or "Local", the display form of the descriptor's mode.
  std::string storage_mode;
  std::string storage_root;
  std::string registry_status;
  bool developer_hidden = false;
  std::string bundle_health;
  bool exists = false;
  bool bundle_exists = false;
  // Empty when schema.json is missing or has no non-negative integer as its version.
  std::optional<std::uint32_t> schema_version;
  FileInfo schema_file;
  // Filled even when the bundle is missing; its own exists and error fields then tell what was
  // found.
  DbInfo metadata_db;
  std::optional<std::string> error;
};

struct StartupState {
  std::string state = "ready";
};

struct DebugInfo {
  RuntimeInfo runtime;
  StartupState startup;
  // Untyped JSON, so the elements need no struct or description of their own.
  std::vector<json::Value> migration_diagnostics;
  std::vector<DbInfo> app_dbs;
  media::CacheStatistics caches;
  std::vector<WorkspaceDebugInfo> workspaces;
};

// The constraint ties this template to exactly one type. All the json_description templates here
// have the same name and parameter form, and without their differing constraints they would be
// redefinitions of one another.
template <std::same_as<RuntimeInfo> T>
auto json_description(json::Tag<T>) {
  using R = T;
  // The key strings are the contract with the reader of the JSON. Renaming a C++ field leaves them
  // as they are; changing a string here changes the output.
  return json::record<R>(
      "RuntimeInfo", json::required("appVersion", &R::app_version), json::required("shellVersion", &R::shell_version),
      json::required("os", &R::os), json::required("arch", &R::arch), json::required("family", &R::family),
      json::optional("quorexHome", &R::quorex_home), json::optional("configPath", &R::config_path),
      json::optional("stateDir", &R::state_dir), json::optional("dataDir", &R::data_dir),
      json::optional("pluginsDir", &R::plugins_dir), json::optional("appDbPath", &R::app_db_path),
      json::optional("themesDir", &R::themes_dir), json::optional("appCacheDir", &R::app_cache_dir),
      json::optional("legacyAppDataDir", &R::legacy_app_data_dir));
}

template <std::same_as<DebugTableEntry> T>
auto json_description(json::Tag<T>) {
  // A table's name is required because the entry exists even when its count failed; the other two
  // keys depend on how the count went.
  return json::record<T>("DebugTableEntry", json::required("name", &T::name), json::optional("rowCount", &T::row_count),
                         json::optional("error", &T::error));
}

template <std::same_as<DbInfo> T>
auto json_description(json::Tag<T>) {
  using D = T;
  // The path is a required key, so a database whose location was not resolved carries an empty
  // string there.
  return json::record<D>("DbInfo", json::required("name", &D::name), json::required("path", &D::path),
                         json::required("exists", &D::exists), json::optional("sizeBytes", &D::size_bytes),
                         json::required("tables", &D::tables), json::optional("error", &D::error));
}

template <std::same_as<FileInfo> T>
auto json_description(json::Tag<T>) {
  using F = T;
  return json::record<F>("FileInfo", json::required("path", &F::path), json::required("exists", &F::exists),
                         json::optional("sizeBytes", &F::size_bytes));
}

template <std::same_as<WorkspaceDebugInfo> T>
auto json_description(json::Tag<T>) {
  using W = T;
  // The nested schemaFile and metadataDb values are written through their own descriptions above
  // and are required even for a bundle that does not exist.
  return json::record<W>(
      "WorkspaceDebugInfo", json::required("rootPath", &W::root_path), json::required("workspaceId", &W::workspace_id),
      json::required("storageMode", &W::storage_mode), json::required("storageRoot", &W::storage_root),
      json::required("registryStatus", &W::registry_status), json::required("developerHidden", &W::developer_hidden),
      json::required("bundleHealth", &W::bundle_health), json::required("exists", &W::exists),
      json::required("bundleExists", &W::bundle_exists), json::optional("schemaVersion", &W::schema_version),
      json::required("schemaFile", &W::schema_file), json::required("metadataDb", &W::metadata_db),
      json::optional("error", &W::error));
}

template <std::same_as<StartupState> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("StartupState", json::required("state", &T::state));
}

template <std::same_as<DebugInfo> T>
auto json_description(json::Tag<T>) {
  using D = T;
  // Every member is required, so a report without workspaces or diagnostics still has those keys,
  // with empty lists.
  return json::record<D>("DebugInfo", json::required("runtime", &D::runtime), json::required("startup", &D::startup),
                         json::required("migrationDiagnostics", &D::migration_diagnostics),
                         json::required("appDbs", &D::app_dbs), json::required("caches", &D::caches),
                         json::required("workspaces", &D::workspaces));
}

// Does not fail as a whole: what cannot be resolved is left empty.
RuntimeInfo collect_debug_paths(shell::App& app);
// Gives two entries, or three when the legacy plugins.db exists or its folder cannot be resolved.
std::vector<DbInfo> collect_debug_databases(shell::App& app);
// Prefers the figures of the running artifact cache and measures the folder on disk when none is
// registered.
media::CacheStatistics collect_debug_caches(shell::App& app);

// One entry per table name, in the order given: its row count, or the count's failure.
std::vector<DebugTableEntry> debug_table_entries(sqlite::ForeignDatabase& db, const std::vector<std::string>& names);

// One database file, opened read-only; failures go into its "error".
DbInfo inspect_sqlite_database(std::string label, const std::filesystem::path& path,
                               const sqlite::ForeignOptions& options = {});

// One located workspace's bundle; its health is the store's own classification.
WorkspaceDebugInfo inspect_workspace_bundle(const workspace::WorkspaceDescriptor& location, bool developer_hidden);

// One bundle report per listed root that the location lookup finds, in listing order; a root
// whose lookup failed or found nothing is left out.
std::vector<WorkspaceDebugInfo> workspace_debug_reports(const folder_store::FolderStore& store,
                                                        const std::vector<folder_store::StructuredRootEntry>& rows);

// The whole report; fails only when the registry cannot be listed.
Result<DebugInfo> gather_debug_info(shell::App& app, const folder_store::FolderStore& store);

}  // namespace quorex::lib
