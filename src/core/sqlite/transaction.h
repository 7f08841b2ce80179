#pragma once

#include <utility>

#include "core/sqlite/database.h"

namespace quorex::sqlite {

enum class TransactionBehavior { Deferred, Immediate, Exclusive };

// An open transaction that is rolled back when dropped without a commit. Move-only.
class Transaction {
 public:
  static Result<Transaction> begin(Database& db, TransactionBehavior behavior = TransactionBehavior::Deferred);

  Transaction(Transaction&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), savepoint_(other.savepoint_) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // A failed COMMIT leaves the transaction open, so dropping it still rolls back.
  Result<void> commit();
  Result<void> rollback();
  bool active() const { return db_ != nullptr; }

 private:
  Transaction(Database& db, bool savepoint) : db_(&db), savepoint_(savepoint) {}
  Database* db_;
  bool savepoint_ = false;
};

// One outer transaction in which every Transaction begun on the same connection and thread is a
// savepoint instead, so several commits land as one. Rolled back when dropped without a commit.
class TransactionBatch {
 public:
  static Result<TransactionBatch> begin(Database& db, TransactionBehavior behavior = TransactionBehavior::Deferred);

  TransactionBatch(TransactionBatch&& other) noexcept : transaction_(std::move(other.transaction_)) {}
  TransactionBatch& operator=(TransactionBatch&&) = delete;
  ~TransactionBatch();

  Result<void> commit();

 private:
  explicit TransactionBatch(Transaction transaction) : transaction_(std::move(transaction)) {}
  Transaction transaction_;
};

}  // namespace quorex::sqlite
