/*
 * Answers SQLite's authorizer callback while a plug-in statement is prepared and stepped, allowing
 * or refusing each action it reports. The switch in plugin_authorizer sorts actions into drops,
 * table definitions, index changes, writes and reads, and passes the table or index name to the
 * matching check. The checks share one AuthorizerScope, so the order of callbacks matters: the
 * first accepted DDL target sets ddl_seen, which opens SQLite's own tables to the bookkeeping that
 * follows. Checks that refuse leave their reason in scope.denied.
 */
#include "plugin_store/plugin_authorizer.h"

#include <initializer_list>
#include <string_view>

#include <fmt/format.h>
#include <sqlite3.h>

namespace quorex::plugin_store {

namespace {

bool named(const char* name, std::initializer_list<const char*> names) {
  // SQLite passes null for arguments an action does not use; a null name matches nothing.
  if (name == nullptr) return false;
  for (const char* candidate : names) {
    if (sqlite3_stricmp(name, candidate) == 0) return true;
  }
  return false;
}

bool has_prefix(const char* name, std::string_view prefix) {
  // The comparison ignores ASCII case as SQLite's own name lookup does, so "__QUOREX_x" is a host
  // name too.
  return name != nullptr && sqlite3_strnicmp(name, prefix.data(), static_cast<int>(prefix.size())) == 0;
}

bool is_host_name(const char* name) { return has_prefix(name, "__quorex_"); }
bool is_sqlite_name(const char* name) { return has_prefix(name, "sqlite_"); }

// SQLite refuses direct changes to its schema tables itself; a DDL statement writes them.
bool is_schema_table(const char* name) {
  return named(name, {"sqlite_master", "sqlite_temp_master", "sqlite_schema", "sqlite_temp_schema"});
}

// The host tables whose rows the interface's plug-in database layer keeps.
bool is_plugin_host_table(const char* name) {
  return named(name, {"__quorex_plugin_objects", "__quorex_plugin_schema_versions"});
}

// A later refusal overwrites the reason of an earlier one.
int deny(AuthorizerScope& scope, std::string reason) {
  scope.denied = std::move(reason);
  return SQLITE_DENY;
}

bool owns(const AuthorizerScope& scope, const char* table) {
  // Without a plug-in every table counts as owned, so callers must rule out host and SQLite tables
  // before asking.
  if (scope.plugin_id == nullptr) return true;
  for (const auto& own : scope.own_tables) {
    if (sqlite3_stricmp(own.c_str(), table) == 0) return true;
  }
  return false;
}

const std::string* shared_with(const AuthorizerScope& scope, const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& [object, other] : scope.shared_objects) {
    if (sqlite3_stricmp(object.c_str(), name) == 0) return &other;
  }
  return nullptr;
}

// A drop removes only what no other plug-in records.
int check_drop(AuthorizerScope& scope, const char* kind, const char* name) {
  if (const auto* other = shared_with(scope, name))
    return deny(scope, fmt::format("{} {} also belongs to plug-in {}", kind, name, *other));
  return SQLITE_OK;
}

// Dereferences plugin_id, so it may be called only after owns() answered false, which needs a
// plug-in.
int not_owned(AuthorizerScope& scope, const char* table) {
  return deny(scope, fmt::format("table {} does not belong to plug-in {}", table, *scope.plugin_id));
}

// The table a CREATE, DROP, ALTER or index statement changes; SQLite's own tables only as that
// statement's bookkeeping (the sqlite_sequence of a first AUTOINCREMENT table).
int check_ddl_target(AuthorizerScope& scope, const char* table) {
  // For a first AUTOINCREMENT table t, the callback for t sets ddl_seen, and the one for
  // sqlite_sequence then passes here; sqlite_sequence as the statement's first target is refused
  // below.
  if (table == nullptr || (is_sqlite_name(table) && scope.ddl_seen)) return SQLITE_OK;
  if (is_host_name(table) || is_sqlite_name(table)) return deny(scope, fmt::format("{} is a host table", table));
  if (!owns(scope, table)) return not_owned(scope, table);
  // Set only after the ownership check, so a refused target never opens SQLite's tables.
  scope.ddl_seen = true;
  return SQLITE_OK;
}

// A CREATE or ALTER of a table, whose columns the statement's caller checks once it has run.
int check_table_definition(AuthorizerScope& scope, const char* table) {
  int rc = check_ddl_target(scope, table);
  if (rc == SQLITE_OK && table != nullptr && !is_sqlite_name(table)) scope.ddl_tables.emplace_back(table);
  return rc;
}

int check_write(AuthorizerScope& scope, const char* table) {
  // Passes without ddl_seen because SQLite reports the write to its schema table before it names
  // the table being created or dropped.
  if (table == nullptr || is_schema_table(table)) return SQLITE_OK;
  if (is_sqlite_name(table)) return scope.ddl_seen ? SQLITE_OK : deny(scope, fmt::format("{} is a host table", table));
  if (is_host_name(table)) {
    // A plug-in may write no host table at all; the interface's layer may write just the two
    // plug-in ones.
    if (scope.plugin_id != nullptr || !is_plugin_host_table(table))
      return deny(scope, fmt::format("{} is a host table", table));
    if (named(table, {"__quorex_plugin_objects"})) scope.objects_written = true;
    return SQLITE_OK;
  }
  return owns(scope, table) ? SQLITE_OK : not_owned(scope, table);
}

// Only a plug-in's reads are confined: to its own tables, and SQLite's while its DDL runs.
int check_read(AuthorizerScope& scope, const char* table) {
  if (scope.plugin_id == nullptr || table == nullptr || *table == '\0') return SQLITE_OK;
  if (is_sqlite_name(table) && scope.ddl_seen) return SQLITE_OK;
  // sqlite_master has the SQLite prefix, so a plug-in cannot list the schema with a plain SELECT.
  if (is_host_name(table) || is_sqlite_name(table)) return deny(scope, fmt::format("{} is a host table", table));
  return owns(scope, table) ? SQLITE_OK : not_owned(scope, table);
}

}  // namespace

int plugin_authorizer(void* context, int action, const char* first, const char* second, const char*, const char*) {
  auto& scope = *static_cast<AuthorizerScope*>(context);
  switch (action) {
    // Refused for the interface's layer as well, and without a text: scope.denied keeps what it
    // held.
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ANALYZE:
      return SQLITE_DENY;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
      // Sharing is checked first, so a table the plug-in owns still cannot be dropped while
      // another plug-in records it.
      if (int rc = check_drop(scope, "table", first); rc != SQLITE_OK) return rc;
      return check_ddl_target(scope, first);
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
      return check_table_definition(scope, first);
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
      if (int rc = check_drop(scope, "index", first); rc != SQLITE_OK) return rc;
      // An index that may be dropped goes through the same checks as a new one: its own name in
      // `first`, its table in `second`.
      [[fallthrough]];
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
      if (is_host_name(first)) return deny(scope, fmt::format("{} is a host index", first));
      return check_ddl_target(scope, second);
    // For ALTER TABLE, SQLite passes the database name first and the table second.
    case SQLITE_ALTER_TABLE:
      return check_table_definition(scope, second);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return check_write(scope, first);
    case SQLITE_READ:
      return check_read(scope, first);
    // SELECT and function calls end here; the tables a query reads arrive separately as
    // SQLITE_READ.
    default:
      return SQLITE_OK;
  }
}

}  // namespace quorex::plugin_store
