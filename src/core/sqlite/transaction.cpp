/*
 * Runs the SQL that opens and ends SQLite transactions, with a non-null db_ marking one as still
 * open. A batch opens the outer transaction and records its connection in a thread-local pointer.
 * While that stands, a transaction begun on the same connection and thread becomes a savepoint,
 * whose work lands only when the batch commits.
 */
#include "core/sqlite/transaction.h"

namespace quorex::sqlite {

namespace {

// The connection whose open batch turns nested transactions into savepoints on this thread.
thread_local Database* batching = nullptr;

}  // namespace

Result<Transaction> Transaction::begin(Database& db, TransactionBehavior behavior) {
  // The second test matters when SQLite has ended the outer transaction by itself: a plain BEGIN
  // is then issued.
  if (batching == &db && db.in_transaction()) {
    QX_TRY_VOID(db.execute("SAVEPOINT quorex_batch_step"));
    return Transaction(db, true);
  }
  const char* sql = behavior == TransactionBehavior::Immediate   ? "BEGIN IMMEDIATE"
                    : behavior == TransactionBehavior::Exclusive ? "BEGIN EXCLUSIVE"
                                                                 : "BEGIN DEFERRED";
  QX_TRY_VOID(db.execute(sql));
  return Transaction(db, false);
}

Transaction::~Transaction() {
  if (db_ != nullptr) (void)rollback();
}

Result<void> Transaction::commit() {
  if (db_ == nullptr) return tl::unexpected(Error::misuse("transaction is no longer open"));
  // On failure this returns before db_ is cleared, so the destructor can still roll back.
  QX_TRY_VOID(db_->execute(savepoint_ ? "RELEASE quorex_batch_step" : "COMMIT"));
  db_ = nullptr;
  return {};
}

Result<void> Transaction::rollback() {
  // Cleared first, so a failed rollback is not tried again by the destructor.
  Database* db = std::exchange(db_, nullptr);
  if (db == nullptr) return tl::unexpected(Error::misuse("transaction is no longer open"));
  // SQLite ends the transaction by itself after some failures (a full disk, for example).
  if (!db->in_transaction()) return {};
  if (!savepoint_) return db->execute("ROLLBACK");
  // ROLLBACK TO undoes the work but keeps the savepoint on SQLite's stack; the RELEASE after it
  // takes it off.
  QX_TRY_VOID(db->execute("ROLLBACK TO quorex_batch_step"));
  return db->execute("RELEASE quorex_batch_step");
}

Result<TransactionBatch> TransactionBatch::begin(Database& db, TransactionBehavior behavior) {
  if (batching != nullptr) return tl::unexpected(Error::misuse("a transaction batch is already open on this thread"));
  Transaction outer = QX_TRY(Transaction::begin(db, behavior));
  // Set only after the outer BEGIN has succeeded, so a failed begin leaves no batch recorded.
  batching = &db;
  return TransactionBatch(std::move(outer));
}

TransactionBatch::~TransactionBatch() {
  // A moved-from or committed batch is inactive and must not clear the pointer, which may belong
  // to a live batch.
  if (transaction_.active()) {
    batching = nullptr;
    (void)transaction_.rollback();
  }
}

Result<void> TransactionBatch::commit() {
  batching = nullptr;
  return transaction_.commit();
}

}  // namespace quorex::sqlite
