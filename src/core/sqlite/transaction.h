#pragma once

#include <utility>

#include "core/sqlite/database.h"

namespace quorex::sqlite {

enum class TransactionBehavior { Deferred, Immediate, Exclusive };

// An open transaction that is rolled back when dropped without a commit. Move-only.
class Transaction {
 public:
  static Result<Transaction> begin(Database& db, TransactionBehavior behavior = TransactionBehavior::Deferred);

  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // A failed COMMIT leaves the transaction open, so dropping it still rolls back.
  Result<void> commit();
  Result<void> rollback();
  bool active() const { return db_ != nullptr; }

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;
};

}  // namespace quorex::sqlite
