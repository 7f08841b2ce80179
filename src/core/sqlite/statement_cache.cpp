/*
 * Reuses prepared statements by their SQL text. prepare_cached takes a kept statement out of the
 * map or prepares a new one, and the CachedStatement around it gives it back when dropped or
 * overwritten. A statement in use is therefore absent from the map and never handed to two users
 * at once. Holders refer to the cache weakly, so they may outlive it.
 */
#include "core/sqlite/statement_cache.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quorex::sqlite {

namespace {

// With std::equal_to<>, the transparent hash lets the map be searched by string_view without
// building a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

// The kept statements of one connection. Its own lock, as a serialized connection may be used
// from several threads.
class StatementCache {
 public:
  std::optional<Statement> take(std::string_view sql) {
    std::lock_guard lock(mutex_);
    auto it = kept_.find(sql);
    if (it == kept_.end()) return std::nullopt;
    Statement statement = std::move(it->second.statement);
    // The moved-from statement left in the entry holds a null handle, so erasing it finalizes
    // nothing.
    kept_.erase(it);
    return statement;
  }

  void give_back(std::string sql, Statement statement) {
    // Reset outside the lock: it may report the last step's failure, which is the user's own.
    (void)statement.reset();
    std::lock_guard lock(mutex_);
    if (kept_.contains(sql)) return;  // a second statement of a text used twice at once
    if (kept_.size() >= kStatementCacheCapacity) {
      // A linear search for the smallest `used`: of entries marked 4, 7 and 9, the one marked 4 is
      // dropped and thereby finalized.
      auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      kept_.erase(oldest);
    }
    kept_.emplace(std::move(sql), Kept{std::move(statement), ++clock_});
  }

  void finalize_all() {
    std::lock_guard lock(mutex_);
    // Reaches idle statements only; those handed out belong to their holders.
    kept_.clear();
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
  }

 private:
  struct Kept {
    Statement statement;
    std::uint64_t used = 0;
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept_;
  // A counter, not a time: it rises with each statement kept and orders them by when they were
  // given back. Guarded by mutex_.
  std::uint64_t clock_ = 0;
};

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept {
  if (this != &other) {
    // Must come first: assigning over statement_ would finalize the current statement instead of
    // keeping it for reuse.
    give_back();
    cache_ = std::move(other.cache_);
    sql_ = std::move(other.sql_);
    statement_ = std::move(other.statement_);
  }
  return *this;
}

CachedStatement::~CachedStatement() { give_back(); }

void CachedStatement::give_back() {
  // Null after a move or an earlier return, so nothing is given back twice.
  if (statement_.handle() == nullptr) return;
  if (auto cache = cache_.lock()) {
    cache->give_back(std::move(sql_), std::move(statement_));
  } else {
    statement_ = Statement();  // its connection's cache is gone: finalized now
  }
}

Result<CachedStatement> prepare_cached(Database& db, std::string_view sql) {
  if (!db.is_open()) return tl::unexpected(Error::misuse("the connection is closed"));
  const std::shared_ptr<StatementCache>& cache = db.statement_cache();
  std::optional<Statement> kept = cache->take(sql);
  // A failed prepare returns its error here and leaves the cache as it was.
  if (!kept) kept = QX_TRY(db.prepare(sql));
  return CachedStatement(cache, std::string(sql), std::move(*kept));
}

std::shared_ptr<StatementCache> make_statement_cache() { return std::make_shared<StatementCache>(); }

void finalize_cached_statements(StatementCache& cache) { cache.finalize_all(); }

std::size_t cached_statement_count(const Database& db) {
  return db.statement_cache() ? db.statement_cache()->size() : 0;
}

}  // namespace quorex::sqlite
