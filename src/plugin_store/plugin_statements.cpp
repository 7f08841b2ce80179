#include "plugin_store/plugin_statements.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <sqlite3.h>

#include "core/utf8.h"
#include "core/uuid.h"

namespace quorex::plugin_store {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoLongerActive = "plugin database transaction is no longer active";
constexpr const char* kOwnedByAnother = "plugin database is owned by another transaction";
constexpr const char* kStatePoisoned = "plugin database transaction state is poisoned; restart Quorex to recover";

PluginStoreError invalid(const char* reason) { return PluginStoreError::invalid(reason); }

bool is_schema_history_table(const char* name) {
  if (name == nullptr) return false;
  for (const char* table : {"__quorex_schema_state", "__quorex_migration_history", "__quorex_maintenance_progress"}) {
    if (sqlite3_stricmp(name, table) == 0) return true;
  }
  return false;
}

// What a plug-in statement may not do: reach another database, change the connection,
// control transactions, or create code that runs later on the host's behalf.
int plugin_authorizer(void*, int action, const char* first, const char* second, const char*, const char*) {
  switch (action) {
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
      return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
      return action == SQLITE_CREATE_INDEX || action == SQLITE_DROP_INDEX
                 ? (is_schema_history_table(second) ? SQLITE_DENY : SQLITE_OK)
                 : (is_schema_history_table(first) ? SQLITE_DENY : SQLITE_OK);
    case SQLITE_ALTER_TABLE:
      return is_schema_history_table(second) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// The authorizer is in force while a plug-in statement is prepared and stepped (a statement
// recompiled during a step is checked again); the host's own statements run without it.
class PluginAuthorizer {
 public:
  explicit PluginAuthorizer(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, plugin_authorizer, nullptr); }
  ~PluginAuthorizer() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
  PluginAuthorizer(const PluginAuthorizer&) = delete;
  PluginAuthorizer& operator=(const PluginAuthorizer&) = delete;

 private:
  sqlite3* db_;
};

// Skips white space and SQL comments.
std::string_view skip_separators(std::string_view sql) {
  while (!sql.empty()) {
    unsigned char c = static_cast<unsigned char>(sql.front());
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      sql.remove_prefix(1);
    } else if (sql.starts_with("--")) {
      auto end = sql.find('\n');
      sql.remove_prefix(end == std::string_view::npos ? sql.size() : end + 1);
    } else if (sql.starts_with("/*")) {
      auto end = sql.find("*/", 2);
      sql.remove_prefix(end == std::string_view::npos ? sql.size() : end + 2);
    } else {
      break;
    }
  }
  return sql;
}

// VACUUM passes no authorizer check, so its keyword is recognised here.
bool is_vacuum(std::string_view sql) {
  sql = skip_separators(sql);
  if (sql.size() < 6 || sqlite3_strnicmp(sql.data(), "VACUUM", 6) != 0) return false;
  if (sql.size() == 6) return true;
  unsigned char next = static_cast<unsigned char>(sql[6]);
  return !(std::isalnum(next) || next == '_' || next >= 0x80);
}

sqlite::Error not_authorized() { return sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_AUTH, "not authorized"}; }

// Prepares the first statement of `sql`; the rest of the text never runs.
sqlite::Result<sqlite::Statement> prepare_first(sqlite::Database& db, std::string_view sql) {
  if (is_vacuum(sql)) return tl::unexpected(not_authorized());
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
  sqlite3_finalize(raw);
  if (rc != SQLITE_OK) return tl::unexpected(sqlite::Error::from_connection(db.handle(), rc));
  return db.prepare(sql.substr(0, static_cast<std::size_t>(tail - sql.data())));
}

sqlite::Result<void> bind_values(sqlite::Statement& statement, const std::vector<PluginValue>& values) {
  int expected = sqlite3_bind_parameter_count(statement.handle());
  if (expected != static_cast<int>(values.size())) {
    return tl::unexpected(sqlite::Error{sqlite::ErrorKind::Misuse, SQLITE_RANGE,
                                        "Wrong number of parameters passed to query. Got " +
                                            std::to_string(values.size()) + ", needed " + std::to_string(expected)});
  }
  int index = 0;
  for (const auto& value : values) {
    ++index;
    sqlite::Result<void> bound = std::visit(
        [&](const auto& v) -> sqlite::Result<void> {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            return statement.bind(index, std::nullopt);
          } else if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>) {
            return statement.bind(
                index, sqlite::Blob{std::string_view(reinterpret_cast<const char*>(v.data()), v.size())});
          } else {
            return statement.bind(index, v);
          }
        },
        value);
    QX_TRY_VOID(bound);
  }
  return {};
}

// Runs `sql` (BEGIN IMMEDIATE, COMMIT, ROLLBACK) as the host.
sqlite::Result<void> run_host(sqlite::Database& db, const char* sql) { return db.execute(sql); }

// An owner that let its transaction sit idle past the limit loses it. Fails only when the
// rollback fails, which poisons the transaction state.
void expire_idle_transaction(PluginConnection& connection) {
  if (!connection.transaction_owner || connection.transaction_poisoned) return;
  if (Clock::now() - connection.transaction_used < connection.transaction_idle_limit) return;
  if (run_host(connection.db, "ROLLBACK")) {
    connection.transaction_owner.reset();
  } else {
    connection.transaction_poisoned = true;
  }
}

// The ownership checks, in order, made once the lock is held.
PluginResult<void> check_owner(PluginConnection& connection, const std::optional<std::string>& owner) {
  expire_idle_transaction(connection);
  if (connection.transaction_poisoned) return tl::unexpected(invalid(kStatePoisoned));
  if (!connection.transaction_owner) {
    if (owner) return tl::unexpected(invalid(kNoLongerActive));
    return {};
  }
  if (!owner || *owner != *connection.transaction_owner) return tl::unexpected(invalid(kOwnedByAnother));
  connection.transaction_used = Clock::now();
  return {};
}

json::Value column_json(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? json::Value(value) : json::Value(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      return to_utf8_lossy(std::string_view(text == nullptr ? "" : text, static_cast<std::size_t>(size)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      json::Value array = json::Value::array();
      for (int i = 0; i < size; ++i) array.push_back(bytes[i]);
      return array;
    }
    default:
      return nullptr;
  }
}

}  // namespace

PluginResult<std::vector<PluginValue>> convert_plugin_params(const std::vector<json::Value>& params) {
  std::vector<PluginValue> values;
  values.reserve(params.size());
  for (const auto& param : params) {
    switch (param.type()) {
      case json::Value::value_t::null:
        values.emplace_back(std::monostate{});
        break;
      case json::Value::value_t::boolean:
        values.emplace_back(std::int64_t{param.get<bool>() ? 1 : 0});
        break;
      case json::Value::value_t::number_integer:
        values.emplace_back(param.get<std::int64_t>());
        break;
      case json::Value::value_t::number_unsigned: {
        auto value = param.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          values.emplace_back(static_cast<std::int64_t>(value));
        } else {
          values.emplace_back(static_cast<double>(value));
        }
        break;
      }
      case json::Value::value_t::number_float:
        values.emplace_back(param.get<double>());
        break;
      case json::Value::value_t::string:
        values.emplace_back(param.get<std::string>());
        break;
      case json::Value::value_t::array: {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(param.size());
        for (const auto& element : param) {
          bool is_byte = (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) ||
                         (element.is_number_integer() && element.get<std::int64_t>() >= 0 &&
                          element.get<std::int64_t>() <= 255);
          if (!is_byte) return tl::unexpected(invalid("plugin database binary parameter contains a non-byte value"));
          bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
        }
        values.emplace_back(std::move(bytes));
        break;
      }
      default:
        return tl::unexpected(invalid("plugin database parameters must be scalar or binary values"));
    }
  }
  return values;
}

PluginResult<std::string> begin_plugin_transaction(PluginStore& store, std::string_view window) {
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<std::string> {
    QX_TRY_VOID(check_owner(connection, std::nullopt));
    QX_TRY_VOID(with_context(run_host(connection.db, "BEGIN IMMEDIATE"), "plugin database transaction begin failed"));
    std::string token = Uuid::random_v4().to_string();
    connection.transaction_owner = token;
    connection.transaction_window = std::string(window);
    connection.transaction_used = Clock::now();
    return token;
  });
}

PluginResult<void> finish_plugin_transaction(PluginStore& store, std::string_view owner, bool commit) {
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<void> {
    QX_TRY_VOID(check_owner(connection, std::string(owner)));
    auto finished = run_host(connection.db, commit ? "COMMIT" : "ROLLBACK");
    if (finished) {
      connection.transaction_owner.reset();
      return {};
    }
    if (commit && run_host(connection.db, "ROLLBACK")) {
      connection.transaction_owner.reset();
    } else {
      connection.transaction_poisoned = true;
    }
    return tl::unexpected(
        PluginStoreError::sqlite("plugin database transaction finish failed", std::move(finished).error()));
  });
}

PluginResult<PluginExecuteResult> execute_plugin_statement(PluginStore& store, std::string_view sql,
                                                           const std::vector<json::Value>& params,
                                                           const std::optional<std::string>& owner) {
  auto values = QX_TRY(convert_plugin_params(params));
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<PluginExecuteResult> {
    QX_TRY_VOID(check_owner(connection, owner));
    constexpr const char* kContext = "plugin database execute failed";
    PluginAuthorizer authorizer(connection.db.handle());
    auto statement = QX_TRY(with_context(prepare_first(connection.db, sql), kContext));
    QX_TRY_VOID(with_context(bind_values(statement, values), kContext));
    bool row = QX_TRY(with_context(statement.step(), kContext));
    if (row) {
      return tl::unexpected(PluginStoreError::sqlite(
          kContext, sqlite::Error{sqlite::ErrorKind::Misuse, SQLITE_ROW, "statement returned results"}));
    }
    return PluginExecuteResult{static_cast<std::uint64_t>(sqlite3_changes64(connection.db.handle())),
                               connection.db.last_insert_rowid()};
  });
}

PluginResult<json::Value> select_plugin_rows(PluginStore& store, std::string_view sql,
                                             const std::vector<json::Value>& params,
                                             const std::optional<std::string>& owner) {
  auto values = QX_TRY(convert_plugin_params(params));
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<json::Value> {
    QX_TRY_VOID(check_owner(connection, owner));
    PluginAuthorizer authorizer(connection.db.handle());
    auto statement =
        QX_TRY(with_context(prepare_first(connection.db, sql), "plugin database query preparation failed"));
    if (!sqlite3_stmt_readonly(statement.handle())) {
      return tl::unexpected(PluginStoreError::sqlite(
          "plugin database query preparation failed",
          sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_AUTH, "a select must not change the database"}));
    }
    std::vector<std::string> names;
    for (int i = 0; i < statement.column_count(); ++i) names.push_back(statement.column_name(i));
    QX_TRY_VOID(with_context(bind_values(statement, values), "plugin database query failed"));
    json::Value rows = json::Value::array();
    while (QX_TRY(with_context(statement.step(), "plugin database row decoding failed"))) {
      json::Value row = json::Value::object();
      for (int i = 0; i < static_cast<int>(names.size()); ++i) row[names[i]] = column_json(statement.handle(), i);
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

void release_window_plugin_transaction(PluginStore& store, std::string_view window) {
  (void)store.with_lock([&](PluginConnection& connection) -> PluginResult<void> {
    if (!connection.transaction_owner || connection.transaction_poisoned || connection.transaction_window != window)
      return {};
    if (run_host(connection.db, "ROLLBACK")) {
      connection.transaction_owner.reset();
    } else {
      connection.transaction_poisoned = true;
    }
    return {};
  });
}

}  // namespace quorex::plugin_store
