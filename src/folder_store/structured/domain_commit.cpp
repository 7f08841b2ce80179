/*
 * Commits structured mutations to the bundle's SQLite database and gives each one its own
 * workspace revision. The entry points at the end supply the current time and a bundle root, call
 * the single or batch commit, and turn a structured error into text. Both commits check the time
 * first, then open a transaction, apply the change and advance the revision in workspace_state
 * before committing. A member note write takes another path and is handed over before any
 * transaction is opened here.
 */
#include "folder_store/structured/domain_commit.h"

#include "core/sqlite/statement_cache.h"
#include "core/sqlite/transaction.h"
#include "folder_store/singleton_reads.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/domain_mutations.h"
#include "folder_store/structured/member_notes.h"

namespace quorex::folder_store::structured {

namespace fs = std::filesystem;

namespace {

// The largest signed 64-bit integer, 9223372036854775807, kept unsigned so that it compares with
// unsigned times and revisions without a sign conversion.
constexpr std::uint64_t kSqliteMax = static_cast<std::uint64_t>(INT64_MAX);

// The limit itself passes; one more is refused, because the cast would turn it into a negative
// time.
StructuredResult<std::int64_t> checked_commit_time(std::uint64_t commit_time_ms) {
  if (commit_time_ms > kSqliteMax) return invalid_message_error("commit timestamp exceeds SQLite range");
  return static_cast<std::int64_t>(commit_time_ms);
}

// Opens no transaction, so the caller must hold one; otherwise a failure while advancing could
// leave the mutation applied without its revision. The same time goes to both steps.
StructuredResult<StructuredChangeSet> apply_and_advance(sqlite::Database& db, StructuredDomainMutation change,
                                                        std::int64_t now) {
  AppliedMutation applied = QX_TRY(apply_structured_domain_mutations(db, std::move(change), now));
  return advance_workspace_commit_revision(db, std::move(applied.affected_json), std::nullopt, applied.member_id, now);
}

// The directory of the connection's main database file.
Result<fs::path> bundle_root_of(sqlite::Database& db) {
  // SQLite lists the main database first, and the third column is its file path. For
  // /w/metadata.db the result is /w.
  auto row = sqlite::query_row_cached<std::int64_t, std::string, std::string>(db, "PRAGMA database_list");
  if (!row) return fail("Failed to resolve Structured Folder bundle: " + row.error().message);
  const std::string& file = std::get<2>(*row);
  // SQLite reports an empty path for a database without a file, such as an in-memory one.
  if (file.empty()) return fail("Structured Folder database has no bundle root");
  return fs::path(file).parent_path();
}

template <class T>
Result<T> as_text(StructuredResult<T> result) {
  if (!result) return tl::unexpected(structured_error_text(std::move(result).error()));
  return std::move(result).value();
}

}  // namespace

StructuredResult<StructuredChangeSet> commit_structured_domain_mutation(sqlite::Database& db,
                                                                        const fs::path& bundle_root,
                                                                        StructuredDomainMutation change,
                                                                        std::uint64_t commit_time_ms) {
  std::int64_t now = QX_TRY(checked_commit_time(commit_time_ms));
  // This must come before the transaction begins: the note writer receives the connection and the
  // bundle root itself, and its change set is returned as is.
  if (auto* note = std::get_if<mutation::WriteMemberNote>(&change)) {
    return write_member_note(db, bundle_root, note->member_id, note->content, now);
  }
  // Immediate takes SQLite's write lock at the start, so no other connection can write between
  // reading the revision and updating it. An early return below leaves the transaction
  // uncommitted.
  auto transaction =
      QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
          "failed to begin Structured Folder domain commit"));
  StructuredChangeSet change_set = QX_TRY(apply_and_advance(db, std::move(change), now));
  QX_TRY_VOID(in_context(transaction.commit(), "failed to commit Structured Folder domain mutation"));
  return change_set;
}

StructuredResult<std::vector<StructuredChangeSet>> commit_structured_domain_mutations(
    sqlite::Database& db, const fs::path&, std::vector<StructuredDomainMutation> mutations,
    std::uint64_t commit_time_ms) {
  std::int64_t now = QX_TRY(checked_commit_time(commit_time_ms));
  // The whole batch is scanned before any work, so a note in last place refuses it without the
  // earlier mutations having been applied.
  for (const StructuredDomainMutation& change : mutations) {
    if (std::holds_alternative<mutation::WriteMemberNote>(change)) {
      return invalid_message_error("member note writes cannot be committed in a batch");
    }
  }
  std::vector<StructuredChangeSet> change_sets;
  // An empty batch succeeds with no change sets, opens no transaction and leaves the revision
  // alone. An out-of-range time is still refused, since that check runs first.
  if (mutations.empty()) return change_sets;
  change_sets.reserve(mutations.size());
  auto transaction =
      QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
          "failed to begin Structured Folder domain commit"));
  // Each pass reads the revision the previous one wrote: from 7, three mutations return 8, 9 and
  // 10. The change sets line up with the mutations by index, and all share one time.
  for (StructuredDomainMutation& change : mutations) {
    change_sets.push_back(QX_TRY(apply_and_advance(db, std::move(change), now)));
  }
  QX_TRY_VOID(in_context(transaction.commit(), "failed to commit Structured Folder domain mutation"));
  return change_sets;
}

// Reads the state row and then updates it, two statements that need the caller's transaction to
// act as one.
StructuredResult<StructuredChangeSet> advance_workspace_commit_revision(sqlite::Database& db, std::string affected_json,
                                                                        std::optional<Uuid> operation_id,
                                                                        std::optional<Uuid> member_id,
                                                                        std::int64_t commit_time_ms) {
  WorkspaceStateIdentity state =
      QX_TRY(in_context(read_workspace_state_identity(db), "failed to read Structured Folder commit state"));
  // SQLite cannot hold the next value of a counter at the signed 64-bit limit.
  if (state.commit_revision < 0 || static_cast<std::uint64_t>(state.commit_revision) >= kSqliteMax) {
    // The negative test comes first because the cast would make such a value look huge. A stored
    // revision one below the limit can still advance; one at the limit cannot.
    return invalid_message_error("Workspace commit revision overflow");
  }
  std::int64_t revision = state.commit_revision + 1;
  // MAX keeps the update time from going backwards when the clock does: with 5000 stored, a commit
  // at 4000 raises the revision but leaves 5000.
  QX_TRY_VOID(in_context(sqlite::run_cached(db, "UPDATE workspace_state SET commit_revision = ?1,"
                                                " updated_at_unix_ms = MAX(updated_at_unix_ms, ?2) WHERE singleton = 1",
                                            revision, commit_time_ms),
                         "failed to advance Structured Folder commit revision"));
  // These ids are parsed after the update, so a malformed one returns an error with the revision
  // already raised; the caller must then roll back.
  Uuid folder_id = QX_TRY(parse_labelled_uuid("Folder ID", state.folder_id));
  Uuid generation = QX_TRY(parse_labelled_uuid("workspace store generation", state.store_generation));
  return StructuredChangeSet{
      .affected_json = std::move(affected_json),
      .folder_id = folder_id,
      .store_generation = generation,
      .commit_revision = static_cast<std::uint64_t>(revision),
      .format_version = 1,
      .operation_id = operation_id,
      .member_id = member_id,
  };
}

// The root is resolved before the commit for every kind of mutation, so a connection without a
// database file fails here even when the change is not a note.
Result<StructuredChangeSet> commit_structured_mutation(sqlite::Database& db, StructuredDomainMutation change) {
  fs::path root = QX_TRY(bundle_root_of(db));
  return as_text(commit_structured_domain_mutation(db, root, std::move(change), unix_now_ms()));
}

// Takes the root from the handle, which spares the lookup on the connection.
Result<StructuredChangeSet> commit_structured_mutation_for_handle(sqlite::Database& db,
                                                                  const WorkspaceBundleHandle& handle,
                                                                  StructuredDomainMutation change) {
  return as_text(commit_structured_domain_mutation(db, handle.bundle_root(), std::move(change), unix_now_ms()));
}

// The root lookup also comes before the empty-batch case, so its failure is returned even when
// there is nothing to commit.
Result<std::vector<StructuredChangeSet>> commit_structured_mutations(sqlite::Database& db,
                                                                     std::vector<StructuredDomainMutation> mutations) {
  fs::path root = QX_TRY(bundle_root_of(db));
  return as_text(commit_structured_domain_mutations(db, root, std::move(mutations), unix_now_ms()));
}

Result<std::vector<StructuredChangeSet>> commit_structured_mutations_for_handle(
    sqlite::Database& db, const WorkspaceBundleHandle& handle, std::vector<StructuredDomainMutation> mutations) {
  return as_text(commit_structured_domain_mutations(db, handle.bundle_root(), std::move(mutations), unix_now_ms()));
}

}  // namespace quorex::folder_store::structured
