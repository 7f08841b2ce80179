#pragma once

// Prepared statements kept by each connection and keyed by their SQL text, so a store that runs
// the same statement call after call prepares it once. A statement is taken out of the cache
// while in use (the same text used twice at once gets a second statement), reset with its
// bindings cleared when given back, and finalized when its connection closes or when it is
// the least recently used of a full cache. SQLite itself prepares a kept statement again
// when the schema has changed since.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/sqlite/database.h"
#include "core/sqlite/statement.h"

namespace quorex::sqlite {

inline constexpr std::size_t kStatementCacheCapacity = 64;

class StatementCache;

// A statement taken from its connection's cache; given back when dropped. Move-only; like
// any statement it must be dropped before its connection closes.
class CachedStatement {
 public:
  CachedStatement(CachedStatement&& other) noexcept = default;
  CachedStatement& operator=(CachedStatement&& other) noexcept;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  ~CachedStatement();

  Statement& operator*() { return statement_; }
  Statement* operator->() { return &statement_; }

 private:
  friend Result<CachedStatement> prepare_cached(Database& db, std::string_view sql);
  CachedStatement(std::weak_ptr<StatementCache> cache, std::string sql, Statement statement)
      : cache_(std::move(cache)), sql_(std::move(sql)), statement_(std::move(statement)) {}
  void give_back();

  std::weak_ptr<StatementCache> cache_;
  std::string sql_;
  Statement statement_;
};

// The connection's kept statement for `sql`, or a newly prepared one (exactly one statement,
// as Database::prepare).
Result<CachedStatement> prepare_cached(Database& db, std::string_view sql);

// A connection's cache, made when it opens; finalize_cached_statements empties it, and
// Database::close calls that before closing.
std::shared_ptr<StatementCache> make_statement_cache();
void finalize_cached_statements(StatementCache& cache);

// The statements of the connection's cache now kept (none of those in use).
std::size_t cached_statement_count(const Database& db);

// Database::run, query_row and query_rows with a kept statement.
template <class... P>
Result<std::int64_t> run_cached(Database& db, std::string_view sql, const P&... params) {
  CachedStatement statement = QX_TRY(prepare_cached(db, sql));
  QX_TRY_VOID(statement->bind_all(params...));
  QX_TRY_VOID(statement->run());
  return db.changes();
}

template <class... Columns, class... P>
Result<std::tuple<Columns...>> query_row_cached(Database& db, std::string_view sql, const P&... params) {
  CachedStatement statement = QX_TRY(prepare_cached(db, sql));
  QX_TRY_VOID(statement->bind_all(params...));
  if (!QX_TRY(statement->step())) return tl::unexpected(Error::no_rows());
  return statement->read_row<Columns...>();
}

template <class... Columns, class... P>
Result<std::vector<std::tuple<Columns...>>> query_rows_cached(Database& db, std::string_view sql,
                                                              const P&... params) {
  CachedStatement statement = QX_TRY(prepare_cached(db, sql));
  QX_TRY_VOID(statement->bind_all(params...));
  std::vector<std::tuple<Columns...>> rows;
  while (QX_TRY(statement->step())) rows.push_back(QX_TRY(statement->read_row<Columns...>()));
  return rows;
}

}  // namespace quorex::sqlite
