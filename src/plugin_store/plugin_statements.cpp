#include "plugin_store/plugin_statements.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/utf8.h"
#include "core/uuid.h"
#include "json/writer.h"
#include "plugin_store/plugin_authorizer.h"

namespace quorex::plugin_store {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoLongerActive = "plugin database transaction is no longer active";
constexpr const char* kOwnedByAnother = "plugin database is owned by another transaction";
constexpr const char* kStatePoisoned = "plugin database transaction state is poisoned; restart Quorex to recover";

PluginStoreError invalid(const char* reason) { return PluginStoreError::invalid(reason); }

// Steps between two looks at the statement's deadline.
constexpr int kProgressSteps = 1000;

std::string limit_text(std::chrono::steady_clock::duration limit) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  return ms % 1000 == 0 ? fmt::format("{} s", ms / 1000) : fmt::format("{} ms", ms);
}

// While a plug-in statement is prepared and stepped (a statement recompiled during a step is
// checked again): the authorizer, and a progress handler that stops the statement at its
// deadline, when its window closes or when the program ends. The host's own statements run
// without either.
class StatementGuard {
 public:
  StatementGuard(PluginConnection& connection, StatementWatch& watch, AuthorizerScope& scope, std::string_view window)
      : db_(connection.db.handle()), watch_(watch), scope_(scope), limit_(connection.statement_time_limit) {
    watch_.start(window, Clock::now() + limit_);
    sqlite3_set_authorizer(db_, plugin_authorizer, &scope_);
    sqlite3_progress_handler(db_, kProgressSteps, &StatementGuard::on_progress, this);
  }
  ~StatementGuard() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    watch_.finish();
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

  // Runs the host's own work (savepoints, checks) between the statement's steps, unchecked.
  template <class Fn>
  auto as_host(Fn&& fn) {
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    auto result = fn();
    sqlite3_set_authorizer(db_, plugin_authorizer, &scope_);
    return result;
  }

  // SQLite's texts for a stop, a refusal and an oversize value, told with their cause.
  template <class T>
  sqlite::Result<T> explained(sqlite::Result<T> result) const {
    if (result) return result;
    sqlite::Error error = std::move(result).error();
    int primary = error.code & 0xff;
    if (primary == SQLITE_INTERRUPT && stopped_ != StatementWatch::Stop::None) {
      error.message = stop_text();
    } else if (primary == SQLITE_AUTH && !scope_.denied.empty()) {
      error.message = "not authorized: " + scope_.denied;
    } else if (primary == SQLITE_TOOBIG) {
      error.message = fmt::format("string or blob too big: a plug-in value holds at most {} bytes",
                                  kPluginValueByteLimit);
    }
    return tl::unexpected(std::move(error));
  }

 private:
  static int on_progress(void* self) {
    auto& guard = *static_cast<StatementGuard*>(self);
    guard.stopped_ = guard.watch_.reason();
    return guard.stopped_ == StatementWatch::Stop::None ? 0 : 1;
  }

  std::string stop_text() const {
    switch (stopped_) {
      case StatementWatch::Stop::Deadline:
        return fmt::format("interrupted: the statement ran past its {} time limit", limit_text(limit_));
      case StatementWatch::Stop::WindowClosed:
        return "interrupted: the window that sent the statement closed";
      default:
        return "interrupted: Quorex is shutting down";
    }
  }

  sqlite3* db_;
  StatementWatch& watch_;
  AuthorizerScope& scope_;
  Clock::duration limit_;
  StatementWatch::Stop stopped_ = StatementWatch::Stop::None;
};

// The physical tables and indexes `__quorex_plugin_objects` gives the plug-in, and those of them
// another plug-in records too.
PluginResult<void> load_own_tables(sqlite::Database& db, AuthorizerScope& scope, const char* context) {
  if (scope.plugin_id == nullptr) return {};
  auto statement = QX_TRY(with_context(
      db.prepare("SELECT o.object_type, o.physical_name, (SELECT min(x.plugin_id) FROM __quorex_plugin_objects x "
                 "WHERE x.physical_name = o.physical_name COLLATE NOCASE AND x.plugin_id <> o.plugin_id) "
                 "FROM __quorex_plugin_objects o WHERE o.plugin_id = ?1"),
      context));
  QX_TRY_VOID(with_context(statement.bind(1, *scope.plugin_id), context));
  while (QX_TRY(with_context(statement.step(), context))) {
    auto [type, name, other] =
        QX_TRY(with_context(statement.read_row<std::string, std::string, std::optional<std::string>>(), context));
    if (other) scope.shared_objects.emplace_back(name, std::move(*other));
    if (type == "table") scope.own_tables.push_back(std::move(name));
  }
  return {};
}

// The physical names two plug-ins record, as "name plugin plugin" lines in order.
sqlite::Result<std::set<std::string>> shared_physical_names(sqlite::Database& db) {
  std::set<std::string> shared;
  auto statement = QX_TRY(db.prepare(
      "SELECT lower(a.physical_name), a.plugin_id, b.plugin_id FROM __quorex_plugin_objects a "
      "JOIN __quorex_plugin_objects b ON b.physical_name = a.physical_name COLLATE NOCASE AND b.plugin_id > a.plugin_id"));
  while (QX_TRY(statement.step())) {
    auto [name, first, second] = QX_TRY((statement.read_row<std::string, std::string, std::string>()));
    shared.insert(name + ' ' + first + ' ' + second);
  }
  return shared;
}

// The names of the schema's tables, lower case; SQLite's own left out.
sqlite::Result<std::set<std::string>> schema_tables(sqlite::Database& db) {
  std::set<std::string> tables;
  auto statement = QX_TRY(db.prepare(
      "SELECT lower(name) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
  while (QX_TRY(statement.step())) tables.insert(std::get<0>(QX_TRY(statement.read_row<std::string>())));
  return tables;
}

sqlite::Error refused(std::string reason) {
  return sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_AUTH, "not authorized: " + std::move(reason)};
}

// What a statement that changed a table's definition or the object records may not leave behind:
// a foreign key (its parent may change shape under it, and the store's start-up check fails),
// or a physical name that another plug-in records.
sqlite::Result<void> check_statement_effects(sqlite::Database& db, const AuthorizerScope& scope,
                                             const std::set<std::string>& shared_before,
                                             const std::set<std::string>& tables_before) {
  for (const auto& table : scope.ddl_tables) {
    auto keys = QX_TRY(db.prepare("SELECT count(*) FROM pragma_foreign_key_list(?1)"));
    QX_TRY_VOID(keys.bind(1, table));
    (void)QX_TRY(keys.step());
    auto [count] = QX_TRY(keys.read_row<std::int64_t>());
    if (count > 0)
      return tl::unexpected(refused(fmt::format("table {} declares a foreign key; plug-in tables may not reference other tables", table)));
  }
  // A plug-in's DDL leaves no table under a name its records do not give it: a table renamed to
  // another plug-in's name would hand that plug-in its rows.
  if (scope.plugin_id != nullptr && !scope.ddl_tables.empty()) {
    for (const auto& table : QX_TRY(schema_tables(db))) {
      if (tables_before.contains(table)) continue;
      const bool own = std::any_of(scope.own_tables.begin(), scope.own_tables.end(), [&](const std::string& name) {
        return sqlite3_stricmp(name.c_str(), table.c_str()) == 0;
      });
      if (!own) return tl::unexpected(refused(fmt::format("table {} does not belong to plug-in {}", table, *scope.plugin_id)));
    }
  }
  if (!scope.objects_written) return {};
  for (const auto& line : QX_TRY(shared_physical_names(db))) {
    if (shared_before.contains(line)) continue;
    auto name = line.substr(0, line.find(' '));
    return tl::unexpected(refused(fmt::format("{} belongs to another plug-in", name)));
  }
  return {};
}

AuthorizerScope scope_for(const PluginCaller& caller) {
  AuthorizerScope scope;
  if (caller.plugin_id) scope.plugin_id = &*caller.plugin_id;
  return scope;
}

// A statement names its plug-in unless the interface's own layer sends it; a quarantined
// plug-in's statements are refused, but for the layer's (which uninstalls it).
PluginResult<void> check_caller(const PluginConnection& connection, const PluginCaller& caller) {
  if (!caller.plugin_id) {
    if (caller.host) return {};
    return tl::unexpected(invalid("a plug-in database statement must name the plug-in it runs for"));
  }
  if (caller.host) return {};
  auto found = connection.quarantined.find(*caller.plugin_id);
  if (found == connection.quarantined.end()) return {};
  return tl::unexpected(PluginStoreError::invalid(fmt::format(
      "the database of plug-in {} is unavailable: its tables failed the Plugin Store's start-up check ({}); "
      "uninstall the plug-in with its data to repair it",
      *caller.plugin_id, found->second)));
}

// A quarantined plug-in whose records the layer removed (its uninstall with its data) may be
// installed again without a restart.
void lift_emptied_quarantines(PluginConnection& connection) {
  for (auto it = connection.quarantined.begin(); it != connection.quarantined.end();) {
    auto left = connection.db.query_row<std::int64_t>(
        "SELECT count(*) FROM __quorex_plugin_objects WHERE plugin_id = ?1", it->first);
    it = left && std::get<0>(*left) == 0 ? connection.quarantined.erase(it) : std::next(it);
  }
}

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

// The bytes of a text or blob value, which its JSON text is never shorter than; 1 for others.
std::size_t value_bytes(sqlite3_stmt* statement, int column) {
  int type = sqlite3_column_type(statement, column);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return 1;
  if (type == SQLITE_BLOB) (void)sqlite3_column_blob(statement, column);
  return static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
}

// The length of a blob's text: its byte numbers, the commas between them and the brackets.
std::size_t blob_text_bytes(const std::uint8_t* bytes, int size) {
  std::size_t length = 2 + (size > 0 ? static_cast<std::size_t>(size) - 1 : 0);
  for (int i = 0; i < size; ++i) length += bytes[i] >= 100 ? 3 : bytes[i] >= 10 ? 2 : 1;
  return length;
}

// One column value, written straight into the answer: a blob costs its text, not a tree node
// per byte. False, with nothing more written, when the value would take the answer past `limit`.
bool write_column(json::Writer& out, sqlite3_stmt* statement, int column, std::size_t limit) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      out.integer(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
      return true;
    case SQLITE_FLOAT: {
      double value = sqlite3_column_double(statement, column);
      if (std::isfinite(value)) {
        out.number(value);
      } else {
        out.null();
      }
      return true;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      // One value's escapes can pass the limit by at most that value's text.
      if (out.text().size() + static_cast<std::size_t>(size) > limit) return false;
      out.string(to_utf8_lossy(std::string_view(text == nullptr ? "" : text, static_cast<std::size_t>(size))));
      return out.text().size() <= limit;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      if (out.text().size() + blob_text_bytes(bytes, size) > limit) return false;
      out.begin_array();
      for (int i = 0; i < size; ++i) out.integer(static_cast<unsigned>(bytes[i]));
      out.end_array();
      return true;
    }
    default:
      out.null();
      return true;
  }
}

PluginStoreError answer_too_large(const char* context, std::string reason) {
  return PluginStoreError::sqlite(context, sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_TOOBIG, std::move(reason)});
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
                                                           const std::optional<std::string>& owner,
                                                           const PluginCaller& caller) {
  auto values = QX_TRY(convert_plugin_params(params));
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<PluginExecuteResult> {
    QX_TRY_VOID(check_owner(connection, owner));
    QX_TRY_VOID(check_caller(connection, caller));
    constexpr const char* kContext = "plugin database execute failed";
    auto scope = scope_for(caller);
    QX_TRY_VOID(load_own_tables(connection.db, scope, kContext));
    StatementGuard guard(connection, store.watch(), scope, caller.window);
    auto statement = QX_TRY(with_context(guard.explained(prepare_first(connection.db, sql)), kContext));
    QX_TRY_VOID(with_context(guard.explained(bind_values(statement, values)), kContext));
    // A statement whose effects are checked runs inside a savepoint that a refusal rolls back.
    const bool checked = !scope.ddl_tables.empty() || scope.objects_written;
    std::set<std::string> shared_before, tables_before;
    if (checked) {
      QX_TRY_VOID(with_context(guard.as_host([&]() -> sqlite::Result<void> {
                                 if (scope.objects_written) shared_before = QX_TRY(shared_physical_names(connection.db));
                                 if (scope.plugin_id != nullptr && !scope.ddl_tables.empty()) {
                                   tables_before = QX_TRY(schema_tables(connection.db));
                                 }
                                 return run_host(connection.db, "SAVEPOINT quorex_plugin_statement");
                               }),
                               kContext));
    }
    auto stepped = guard.explained(statement.step());
    if (checked) {
      sqlite3_reset(statement.handle());
      auto effects = stepped ? guard.as_host([&] { return check_statement_effects(connection.db, scope, shared_before, tables_before); })
                             : sqlite::Result<void>{};
      auto settled = guard.as_host([&]() -> sqlite::Result<void> {
        // A failure SQLite answered by rolling back the whole transaction took the savepoint too.
        if (sqlite3_get_autocommit(connection.db.handle()) != 0) return {};
        if (!stepped || !effects) QX_TRY_VOID(run_host(connection.db, "ROLLBACK TO quorex_plugin_statement"));
        return run_host(connection.db, "RELEASE quorex_plugin_statement");
      });
      // A savepoint that could not be settled ends the statement's own transaction, or poisons
      // the owner's.
      if (!settled && (connection.transaction_owner || !guard.as_host([&] { return run_host(connection.db, "ROLLBACK"); })))
        connection.transaction_poisoned = true;
      if (stepped && !effects) return tl::unexpected(PluginStoreError::sqlite(kContext, std::move(effects).error()));
      if (stepped && !settled) return tl::unexpected(PluginStoreError::sqlite(kContext, std::move(settled).error()));
    }
    bool row = QX_TRY(with_context(std::move(stepped), kContext));
    if (row) {
      return tl::unexpected(PluginStoreError::sqlite(
          kContext, sqlite::Error{sqlite::ErrorKind::Misuse, SQLITE_ROW, "statement returned results"}));
    }
    if (scope.objects_written) lift_emptied_quarantines(connection);
    return PluginExecuteResult{static_cast<std::uint64_t>(sqlite3_changes64(connection.db.handle())),
                               connection.db.last_insert_rowid()};
  });
}

namespace {

// The rows of one running select under the store's lock.
class SteppedRows final : public PluginRows {
 public:
  SteppedRows(sqlite::Statement& statement, const StatementGuard& guard, const std::map<std::string, int>& keys)
      : statement_(statement), guard_(guard), keys_(keys) {}

  PluginResult<bool> next() override {
    bool row = QX_TRY(with_context(guard_.explained(statement_.step()), kDecoding));
    if (row && ++rows_ > kPluginAnswerRowLimit) {
      return tl::unexpected(answer_too_large(
          kDecoding, fmt::format("the answer holds more than {} rows; select fewer (LIMIT and OFFSET)",
                                 kPluginAnswerRowLimit)));
    }
    return row;
  }

  PluginResult<void> write_row(json::Writer& out) const override {
    // Each value's text is at least as long as its bytes: a row that cannot fit is refused
    // before any of it is written, and each value before its text passes the limit.
    std::size_t row_bytes = 0;
    for (const auto& [name, column] : keys_) row_bytes += name.size() + value_bytes(statement_.handle(), column);
    if (out.text().size() + row_bytes > kPluginAnswerByteLimit) return tl::unexpected(too_big());
    out.begin_object();
    for (const auto& [name, column] : keys_) {
      out.key(name);
      if (!write_column(out, statement_.handle(), column, kPluginAnswerByteLimit)) return tl::unexpected(too_big());
    }
    out.end_object();
    if (out.text().size() > kPluginAnswerByteLimit) return tl::unexpected(too_big());
    return {};
  }

 private:
  static constexpr const char* kDecoding = "plugin database row decoding failed";

  static PluginStoreError too_big() {
    return answer_too_large(
        kDecoding,
        fmt::format("the answer is larger than {} bytes; select fewer rows or smaller values", kPluginAnswerByteLimit));
  }

  sqlite::Statement& statement_;
  const StatementGuard& guard_;
  const std::map<std::string, int>& keys_;
  std::size_t rows_ = 0;
};

}  // namespace

PluginResult<std::string> select_plugin_rows(PluginStore& store, std::string_view sql,
                                             const std::vector<json::Value>& params,
                                             const std::optional<std::string>& owner, const PluginCaller& caller,
                                             const PluginRowsWriter& write) {
  auto values = QX_TRY(convert_plugin_params(params));
  return store.with_lock([&](PluginConnection& connection) -> PluginResult<std::string> {
    QX_TRY_VOID(check_owner(connection, owner));
    QX_TRY_VOID(check_caller(connection, caller));
    constexpr const char* kPreparation = "plugin database query preparation failed";
    auto scope = scope_for(caller);
    QX_TRY_VOID(load_own_tables(connection.db, scope, kPreparation));
    StatementGuard guard(connection, store.watch(), scope, caller.window);
    auto statement = QX_TRY(with_context(guard.explained(prepare_first(connection.db, sql)), kPreparation));
    if (!sqlite3_stmt_readonly(statement.handle())) {
      return tl::unexpected(PluginStoreError::sqlite(
          kPreparation,
          sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_AUTH, "a select must not change the database"}));
    }
    if (statement.column_count() > kPluginAnswerColumnLimit) {
      return tl::unexpected(answer_too_large(
          kPreparation, fmt::format("the answer has {} columns; a select answers at most {}",
                                    statement.column_count(), kPluginAnswerColumnLimit)));
    }
    // Keys in byte order; of two columns with one name the later one is written.
    std::map<std::string, int> keys;
    for (int i = 0; i < statement.column_count(); ++i) keys[statement.column_name(i)] = i;
    QX_TRY_VOID(with_context(guard.explained(bind_values(statement, values)), "plugin database query failed"));
    SteppedRows rows(statement, guard, keys);
    return write(rows);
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
