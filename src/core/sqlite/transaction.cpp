#include "core/sqlite/transaction.h"

namespace quorex::sqlite {

Result<Transaction> Transaction::begin(Database& db, TransactionBehavior behavior) {
  const char* sql = behavior == TransactionBehavior::Immediate   ? "BEGIN IMMEDIATE"
                    : behavior == TransactionBehavior::Exclusive ? "BEGIN EXCLUSIVE"
                                                                 : "BEGIN DEFERRED";
  QX_TRY_VOID(db.execute(sql));
  return Transaction(db);
}

Transaction::~Transaction() {
  if (db_ != nullptr) (void)rollback();
}

Result<void> Transaction::commit() {
  if (db_ == nullptr) return tl::unexpected(Error::misuse("transaction is no longer open"));
  QX_TRY_VOID(db_->execute("COMMIT"));
  db_ = nullptr;
  return {};
}

Result<void> Transaction::rollback() {
  Database* db = std::exchange(db_, nullptr);
  if (db == nullptr) return tl::unexpected(Error::misuse("transaction is no longer open"));
  // SQLite ends the transaction by itself after some failures (a full disk, for example).
  if (!db->in_transaction()) return {};
  return db->execute("ROLLBACK");
}

}  // namespace quorex::sqlite
