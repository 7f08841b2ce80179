/*
 * Replaces presentation.json in a bundle and keeps the SQLite coordination row, the operation
 * journal and the Workspace commit revision in step with the file. A write stages the new bytes in
 * a temporary file beside the target, journals the operation with its checkpoint in one
 * transaction, renames the staged file over the target, and closes the operation in a second
 * transaction. If the process stops between those steps, the next write compares the file's hash
 * with the checkpoint to decide whether to finish, publish or abandon the pending operation. Hand
 * edits are adopted into the coordination row next, which needs the pending operation settled
 * first. The caller's revision is compared after both steps.
 */
#include "folder_store/structured/presentation_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <tuple>
#include <utility>

#include "folder_store/structured/bundle_page_checks.h"
#include "core/durable_file.h"
#include "core/file_bytes.h"
#include "core/sqlite/transaction.h"
#include "core/write_all.h"

namespace quorex::folder_store::structured {

namespace {

// 9223372036854775807, the largest value an SQLite INTEGER column holds. Revisions and timestamps
// are unsigned here, so the code compares them with this before they are stored.
constexpr std::uint64_t kSqliteMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
// Joined to the bundle root as a path, used as the stem of the staged name, and passed as the
// label in error messages.
constexpr std::string_view kPresentationFile = "presentation.json";
// Must stay equal to the 'presentation-write' literal in the SQL below: the journal inserts that
// literal, and resuming compares the stored kind with this constant.
constexpr std::string_view kKind = "presentation-write";

// Reads errno, so it has to run before another library call can overwrite the value.
std::error_code last_error() { return {errno, std::generic_category()}; }

// The limit itself passes; one above it is refused.
StructuredResult<void> check_time(std::uint64_t now_ms) {
  if (now_ms > kSqliteMax) return invalid_message_error("Structured Folder timestamp exceeds SQLite range");
  return {};
}

// The document layer answers Folder Store errors; the protocol keeps the bundle's kinds.
tl::unexpected<StructuredFolderError> structured(ProfileStoreError error) {
  // An I/O error keeps its context and system error code. An alternative other than Io or Invalid
  // survives as its message text alone and is reported as invalid.
  if (auto* io = std::get_if<ProfileStoreError::Io>(&error.value)) return io_failure(io->context, io->error);
  if (auto* invalid = std::get_if<ProfileStoreError::Invalid>(&error.value)) return invalid_message_error(invalid->message);
  return invalid_message_error(error.message());
}

// For cleanup on paths whose result is already decided: a failed removal must not replace the
// error, or the success, that the caller is about to return.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// A snapshot of the singleton row. An empty observed_hash records that there was no presentation
// file, and such a row carries revision 0 once reconciled. pending_operation_id is set from the
// journal commit until the operation is finalized or abandoned.
struct Coordination {
  std::optional<std::string> observed_hash;
  std::uint64_t presentation_revision = 0;
  std::optional<std::string> pending_operation_id;
};

// The context labels database failures; a missing singleton row gets its own message, because the
// bundle state is then malformed rather than unreadable.
StructuredResult<Coordination> read_coordination(sqlite::Database& db, const char* context) {
  auto row = db.query_row<std::optional<std::string>, std::int64_t, std::optional<std::string>>(
      "SELECT observed_hash, presentation_revision, pending_operation_id FROM presentation_coordination"
      " WHERE singleton = 1");
  if (!row) {
    if (row.error().is_no_rows()) return invalid_message_error("missing presentation_coordination singleton");
    return sqlite_failure(context, std::move(row).error());
  }
  auto [hash, revision, pending] = std::move(row).value();
  return Coordination{std::move(hash), static_cast<std::uint64_t>(revision), std::move(pending)};
}

// Writes `bytes` to a new file that must not exist yet, flushed before it is closed, with the
// permission bits of `mode` when given.
StructuredResult<void> write_staged_file(const std::filesystem::path& path, std::string_view bytes,
                                         std::optional<mode_t> mode) {
  // O_EXCL makes an existing name an error instead of truncating that file. The 0644 mode,
  // narrowed by the umask, stays in force when there is no earlier file whose mode could be
  // copied.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return io_failure("failed to create staged Structured Folder presentation", last_error());
  // Captures errno first, since both close and the removal may change it. The half-written file is
  // removed so that a failed stage leaves nothing behind.
  auto fail_with = [&](const char* context) {
    std::error_code error = last_error();
    ::close(fd);
    remove_quietly(path);
    return io_failure(context, error);
  };
  if (write_all(fd, bytes) != 0) return fail_with("failed to flush staged Structured Folder presentation");
  if (::fsync(fd) != 0) return fail_with("failed to flush staged Structured Folder presentation");
  // fchmod is not subject to the umask, so the old bits carry over exactly. The mask drops the
  // file type from st_mode: 0100640 becomes 0640.
  if (mode && ::fchmod(fd, *mode & 07777) != 0) {
    return fail_with("failed to preserve Structured Folder presentation permissions");
  }
  // Does not go through fail_with, which would close the descriptor a second time. After a failed
  // close the number may already be released and reused by another thread.
  if (::close(fd) != 0) {
    std::error_code error = last_error();
    remove_quietly(path);
    return io_failure("failed to flush staged Structured Folder presentation", error);
  }
  return {};
}

// The inner join means a missing operation row and a missing checkpoint row both end in the
// "missing its checkpoint" error. The two out parameters are assigned on success only; the caller
// judges from them whether the operation can be resumed.
StructuredResult<PresentationWriteCheckpoint> load_checkpoint(sqlite::Database& db, const Uuid& id,
                                                              std::string* kind,
                                                              std::optional<std::string>* terminal) {
  auto row = db.query_row<std::string, std::optional<std::string>, std::optional<std::string>, std::string,
                          std::int64_t, std::string>(
      "SELECT o.kind, o.terminal_state, c.expected_hash, c.target_hash, c.target_presentation_revision,"
      " c.staged_file_name FROM workspace_operations AS o JOIN presentation_write_checkpoints AS c"
      " ON c.operation_id = o.operation_id WHERE o.operation_id = ?1",
      id.to_string());
  if (!row) {
    if (row.error().is_no_rows()) return invalid_message_error("pending presentation operation is missing its checkpoint");
    return sqlite_failure("failed to load pending presentation checkpoint", std::move(row).error());
  }
  auto [k, t, expected, target, revision, staged] = std::move(row).value();
  *kind = std::move(k);
  *terminal = std::move(t);
  return PresentationWriteCheckpoint{id, std::move(expected), std::move(target), static_cast<std::uint64_t>(revision),
                                     std::move(staged)};
}

// Closes a pending write whose base was replaced by hand: the operation ends "abandoned", the
// coordination goes idle, and the staged file is removed after the commit.
StructuredResult<void> abandon_presentation_write(StructuredFolderDatabase& bundle,
                                                  const PresentationWriteCheckpoint& checkpoint, std::uint64_t now_ms) {
  // Both updates must match exactly one row before the commit is reached, so the coordination row
  // is not released unless the operation is ended with it.
  auto& db = bundle.connection;
  auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
      "failed to begin presentation write abandonment"));
  const std::string id = checkpoint.operation_id.to_string();
  // The max() keeps updated_at_unix_ms from moving backwards when the clock does: a stored 500
  // with a now_ms of 400 stays 500. The other updates in this file follow the same rule.
  auto cleared = QX_TRY(in_context(
      db.run("UPDATE presentation_coordination SET pending_operation_id = NULL,"
             " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE singleton = 1 AND pending_operation_id = ?1",
             id, now_ms),
      "failed to release presentation coordination"));
  if (cleared != 1) return conflict_error("presentation operation is no longer the active pending write");
  auto ended = QX_TRY(in_context(
      db.run("UPDATE workspace_operations SET phase = 'abandoned', terminal_state = 'abandoned',"
             " updated_at_unix_ms = max(updated_at_unix_ms, ?2)"
             " WHERE operation_id = ?1 AND kind = 'presentation-write' AND terminal_state IS NULL",
             id, now_ms),
      "failed to abandon presentation operation"));
  if (ended != 1) return invalid_message_error("pending presentation operation is not unfinished");
  QX_TRY_VOID(in_context(tx.commit(), "failed to commit presentation write abandonment"));
  // Runs after the commit, so that if the commit fails the operation is still pending and its
  // staged file still exists.
  remove_quietly(bundle.root / checkpoint.staged_file_name);
  return {};
}

}  // namespace

// For presentation.json the result is ".presentation.json.quorex-write-", the operation ID and
// ".tmp". Resuming rebuilds this name and refuses a checkpoint that differs, so changing the
// format would make writes already pending impossible to resume.
std::string staged_file_name_for(std::string_view target_name, const Uuid& operation_id) {
  return "." + std::string(target_name) + ".quorex-write-" + operation_id.to_string() + ".tmp";
}

// Syncing the directory helps a new or renamed entry survive a crash. The result is dropped, so a
// failed sync does not turn a completed rename into a reported failure.
void sync_directory_best_effort(const std::filesystem::path& directory) { (void)sync_directory(directory); }

// Absence is an empty optional, not an error, so callers can compare "no file" with an expected
// hash directly. lstat does not follow links, so a symbolic link fails the regular-file test even
// when it points at a regular file.
StructuredResult<std::optional<std::string>> hash_bundle_file(const std::filesystem::path& path,
                                                              std::string_view label) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return io_failure("failed to inspect Structured Folder file", last_error());
  }
  if (!S_ISREG(st.st_mode)) {
    return invalid_message_error(std::string(label) + " must be a regular file inside its bundle");
  }
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    // The file can disappear between lstat and the read; that counts as absent too.
    if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
    return io_failure("failed to read Structured Folder file", bytes.error());
  }
  return std::optional<std::string>(observed_hash(*bytes));
}

// rename swaps the directory entry in one step, so a reader opening the target finds the old file
// or the new one, not a partial one. It needs both paths on one file system, which staging inside
// the bundle root provides. The directory sync has to follow the rename to cover it.
StructuredResult<void> replace_file_atomically(const std::filesystem::path& source,
                                               const std::filesystem::path& target) {
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return io_failure("failed to atomically publish Structured Folder presentation", last_error());
  }
  sync_directory_best_effort(target.parent_path());
  return {};
}

// Unlike elsewhere, a missing file is an error here: without the staged bytes there is nothing to
// publish.
StructuredResult<void> verify_presentation_stage(const std::filesystem::path& staged_path,
                                                 const PresentationWriteCheckpoint& checkpoint) {
  auto hash = QX_TRY(hash_bundle_file(staged_path, "pending presentation stage"));
  if (!hash) return invalid_message_error("pending presentation stage " + checkpoint.staged_file_name + " is missing");
  if (*hash != checkpoint.target_hash) {
    return invalid_message_error("pending presentation stage " + checkpoint.staged_file_name +
                                 " does not match its checkpoint");
  }
  return {};
}

StructuredResult<void> verify_presentation_unchanged(const std::filesystem::path& root,
                                                     const PresentationWriteCheckpoint& checkpoint) {
  auto hash = QX_TRY(hash_bundle_file(root / kPresentationFile, kPresentationFile));
  // Compares optionals, so two empty ones are equal: a first write with no file on disk passes,
  // while a file that has appeared since then is a conflict.
  if (hash != checkpoint.expected_hash) {
    return conflict_error("cannot publish presentation write " + checkpoint.operation_id.to_string() +
                          " because presentation.json changed externally");
  }
  return {};
}

// Checks nothing itself. Callers run verify_presentation_stage and verify_presentation_unchanged
// immediately before it, because the rename destroys the previous contents.
StructuredResult<void> publish_presentation_stage(const std::filesystem::path& root, std::string_view staged_file_name) {
  return replace_file_atomically(root / staged_file_name, root / kPresentationFile);
}

// Requires that the target bytes are already in place and that this operation is still the pending
// one. Both a fresh write and a resumed one end here. If it fails, the operation stays pending,
// and a later resume finds the target hash on disk and tries again.
StructuredResult<PresentationWriteOutcome> finalize_presentation_write(StructuredFolderDatabase& bundle,
                                                                       const PresentationWriteCheckpoint& k,
                                                                       std::uint64_t now_ms) {
  auto& db = bundle.connection;
  const std::string id = k.operation_id.to_string();
  auto hash = QX_TRY(hash_bundle_file(bundle.root / kPresentationFile, kPresentationFile));
  if (!hash || *hash != k.target_hash) {
    return conflict_error("cannot finalize presentation write " + id +
                          " because its published bytes are missing or changed");
  }
  auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
      "failed to begin presentation write finalization"));
  // Matching on the pending ID makes this a claim: if another connection has already finished or
  // abandoned the operation, no row changes and the call ends as a conflict.
  auto coordinated = QX_TRY(in_context(
      db.run("UPDATE presentation_coordination SET observed_hash = ?2, presentation_revision = ?3,"
             " pending_operation_id = NULL, updated_at_unix_ms = max(updated_at_unix_ms, ?4)"
             " WHERE singleton = 1 AND pending_operation_id = ?1",
             id, k.target_hash, k.target_presentation_revision, now_ms),
      "failed to finalize presentation coordination"));
  if (coordinated == 0) return conflict_error("presentation operation is no longer the active pending write");
  auto [folder_text, generation_text, commit] = QX_TRY(in_context(
      db.query_row<std::string, std::string, std::int64_t>(
          "SELECT folder_id, store_generation, commit_revision FROM workspace_state WHERE singleton = 1"),
      "failed to read Structured Folder state for presentation finalization"));
  Uuid folder_id = QX_TRY(parse_labelled_uuid("Folder ID", folder_text));
  Uuid generation = QX_TRY(parse_labelled_uuid("workspace store generation", generation_text));
  // Refusing a revision equal to the maximum keeps commit + 1 inside the signed 64-bit range.
  if (commit < 0 || static_cast<std::uint64_t>(commit) >= kSqliteMax) {
    return invalid_message_error("Workspace commit revision overflow");
  }
  const std::int64_t next = commit + 1;
  auto finished = QX_TRY(in_context(
      db.run("UPDATE workspace_operations SET phase = 'completed', terminal_state = 'completed',"
             " updated_at_unix_ms = max(updated_at_unix_ms, ?2)"
             " WHERE operation_id = ?1 AND kind = 'presentation-write' AND terminal_state IS NULL",
             id, now_ms),
      "failed to finalize presentation operation"));
  if (finished != 1) return invalid_message_error("pending presentation operation is not unfinished");
  QX_TRY_VOID(in_context(db.run("UPDATE workspace_state SET commit_revision = ?1,"
                                " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE singleton = 1",
                                next, now_ms),
                         "failed to advance Workspace revision for presentation write"));
  // The recorded hash, the ended operation and the advanced commit revision become visible
  // together.
  QX_TRY_VOID(in_context(tx.commit(), "failed to commit presentation write finalization"));
  return PresentationWriteOutcome{.written = true,
                                  .format_version = 1,
                                  .presentation_revision = k.target_presentation_revision,
                                  .commit_revision = static_cast<std::uint64_t>(next),
                                  .folder_id = folder_id,
                                  .store_generation = generation};
}

// base_revision and expected_hash must describe the file as the caller last read it, with an empty
// hash for no file. Failures before the journal commit try to remove the staged file once it is
// written; later ones leave it for resume_pending_presentation_write.
StructuredResult<PresentationWriteOutcome> stage_presentation_write(StructuredFolderDatabase& bundle,
                                                                    std::uint64_t base_revision,
                                                                    const std::optional<std::string>& expected_hash,
                                                                    StructuredPresentationDocument document,
                                                                    std::uint64_t now_ms) {
  auto& db = bundle.connection;
  document.documentVersion = 1;
  // The highest base accepted is one below the SQLite maximum, so the incremented revision still
  // fits the column.
  if (base_revision == std::numeric_limits<std::uint64_t>::max() || base_revision >= kSqliteMax) {
    return invalid_message_error("presentation revision overflow");
  }
  const std::uint64_t target_revision = base_revision + 1;
  // Set before encoding, so that the bytes and the target hash include the new revision: a base of
  // 4 is written, hashed and journalled as 5.
  document.presentationRevision = target_revision;
  auto bytes = encode_structured_presentation(document);
  if (!bytes) return structured(std::move(bytes).error());
  PresentationWriteCheckpoint k{Uuid::random_v4(), expected_hash, observed_hash(*bytes), target_revision, {}};
  k.staged_file_name = staged_file_name_for(kPresentationFile, k.operation_id);
  const std::filesystem::path target = bundle.root / kPresentationFile;
  const std::filesystem::path staged = bundle.root / k.staged_file_name;

  // The rename puts a new file in place of the old one, so the old permissions would be lost
  // unless copied to the staged file. Left empty when there is no file yet.
  std::optional<mode_t> mode;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return invalid_message_error("presentation.json must be a regular file inside its bundle");
    mode = st.st_mode;
  } else if (errno != ENOENT) {
    return io_failure("failed to inspect Structured Folder presentation permissions", last_error());
  }
  // Staged and flushed before the journal commits, so a committed checkpoint refers to bytes that
  // have already been written out.
  QX_TRY_VOID(write_staged_file(staged, *bytes, mode));
  sync_directory_best_effort(bundle.root);

  // Catches an edit made since the caller read the file, before the database is touched.
  auto current = QX_TRY(hash_bundle_file(target, kPresentationFile));
  if (current != expected_hash) {
    remove_quietly(staged);
    return conflict_error("presentation changed while the write was being prepared");
  }

  // A lambda, so that each early error return inside it reaches the single cleanup of the staged
  // file below.
  auto journal = [&]() -> StructuredResult<void> {
    const std::string id = k.operation_id.to_string();
    auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
        "failed to begin presentation write preparation"));
    QX_TRY_VOID(in_context(db.run("INSERT INTO workspace_operations (operation_id, kind, phase, payload_json,"
                                  " checkpoint_json, terminal_state, created_at_unix_ms, updated_at_unix_ms)"
                                  " VALUES (?1, 'presentation-write', 'prepared', '{\"kind\":\"folder-header\"}',"
                                  " NULL, NULL, ?2, ?2)",
                                  id, now_ms),
                           "failed to record pending presentation operation"));
    QX_TRY_VOID(in_context(db.run("INSERT INTO presentation_write_checkpoints (operation_id, expected_hash,"
                                  " target_hash, target_presentation_revision, staged_file_name, diagnostic)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, NULL)",
                                  id, k.expected_hash, k.target_hash, k.target_presentation_revision,
                                  k.staged_file_name),
                           "failed to record presentation write checkpoint"));
    // Reserves the row if no write is pending and it still holds the base hash and revision. IS
    // rather than = is needed for the hash, because NULL = NULL is not true in SQL and a first
    // write has a NULL hash.
    auto reserved = QX_TRY(in_context(
        db.run("UPDATE presentation_coordination SET pending_operation_id = ?1,"
               " updated_at_unix_ms = max(updated_at_unix_ms, ?4) WHERE singleton = 1"
               " AND pending_operation_id IS NULL AND observed_hash IS ?2 AND presentation_revision = ?3",
               id, k.expected_hash, base_revision, now_ms),
        "failed to reserve presentation coordination"));
    if (reserved == 0) return conflict_error("presentation coordination changed while preparing the write");
    QX_TRY_VOID(in_context(tx.commit(), "failed to commit presentation write preparation"));
    return {};
  };
  // A failed journal takes the staged file with it, since no checkpoint would lead a later resume
  // to that file.
  if (auto journalled = journal(); !journalled) {
    remove_quietly(staged);
    return tl::unexpected(std::move(journalled).error());
  }

  // The operation is now journalled. Both files are hashed again because either may have changed
  // during the transaction; an error from here on leaves the operation pending instead of undoing
  // it.
  QX_TRY_VOID(verify_presentation_stage(staged, k));
  QX_TRY_VOID(verify_presentation_unchanged(bundle.root, k));
  QX_TRY_VOID(publish_presentation_stage(bundle.root, k.staged_file_name));
  return finalize_presentation_write(bundle, k, now_ms);
}

// Takes one of three paths by the current file hash. With expected hash A and target hash B: B on
// disk means the rename happened and the database is behind; A means the rename is still to do;
// something else means the file was changed from outside. With nothing pending it succeeds without
// touching the file.
StructuredResult<void> resume_pending_presentation_write(StructuredFolderDatabase& bundle, std::uint64_t now_ms) {
  auto& db = bundle.connection;
  Coordination coordination = QX_TRY(read_coordination(db, "failed to read pending presentation operation"));
  if (!coordination.pending_operation_id) return {};
  auto id = parse_uuid(*coordination.pending_operation_id);
  if (!id) return invalid_message_error("malformed pending presentation operation ID: " + id.error());
  std::string kind;
  std::optional<std::string> terminal;
  PresentationWriteCheckpoint k = QX_TRY(load_checkpoint(db, *id, &kind, &terminal));
  // An operation that already has a terminal state must not be run again, even if the coordination
  // row still points to it.
  if (kind != kKind || terminal) return invalid_message_error("pending presentation operation is not resumable");
  // The stored name is about to be joined to the bundle root and renamed over the target, so it
  // has to equal the name derived from the operation ID.
  if (k.staged_file_name != staged_file_name_for(kPresentationFile, k.operation_id)) {
    return invalid_message_error("pending presentation operation has an unexpected staged file name");
  }
  QX_TRY_VOID(check_time(now_ms));
  auto current = QX_TRY(hash_bundle_file(bundle.root / kPresentationFile, kPresentationFile));
  // The staged file no longer exists under its own name after the rename, so this case skips the
  // stage check and goes straight to finalizing.
  if (current && *current == k.target_hash) {
    QX_TRY(finalize_presentation_write(bundle, k, now_ms));
    return {};
  }
  // Also true when both are empty: the write was to create the file and had not yet done so.
  if (current == k.expected_hash) {
    QX_TRY_VOID(verify_presentation_stage(bundle.root / k.staged_file_name, k));
    QX_TRY_VOID(verify_presentation_unchanged(bundle.root, k));
    QX_TRY_VOID(publish_presentation_stage(bundle.root, k.staged_file_name));
    QX_TRY(finalize_presentation_write(bundle, k, now_ms));
    return {};
  }
  // Edited by hand in the crash window: a usable file wins over the unfinished write.
  auto read = read_structured_presentation(bundle.root);
  // An absent file counts as usable here, so deleting presentation.json by hand also abandons the
  // write. An invalid file or a failed read falls through to the conflict and leaves the operation
  // pending.
  if (read && !std::holds_alternative<PresentationInvalid>(*read)) return abandon_presentation_write(bundle, k, now_ms);
  return conflict_error("cannot resume presentation write " + k.operation_id.to_string() +
                        " because presentation.json changed externally");
}

// Brings the coordination row up to date with a file edited, added or deleted outside this
// protocol. It must run after a pending write is settled, since it refuses to run beside one.
StructuredResult<void> reconcile_external_presentation(StructuredFolderDatabase& bundle, std::uint64_t now_ms) {
  auto& db = bundle.connection;
  auto read = read_structured_presentation(bundle.root);
  if (!read) return structured(std::move(read).error());
  // These defaults describe a missing file, so a deletion is recorded as a NULL hash with revision
  // 0.
  std::optional<std::string> file_hash;
  std::uint64_t file_revision = 0;
  // An invalid file is not adopted and is not an error here: the row keeps its last good values,
  // and write_presentation refuses the file later with its reason.
  if (std::holds_alternative<PresentationInvalid>(*read)) return {};
  if (auto* valid = std::get_if<PresentationValid>(&*read)) {
    file_hash = valid->observed_hash;
    file_revision = valid->document.presentationRevision;
  }
  Coordination c = QX_TRY(read_coordination(db, "failed to read presentation coordination state"));
  if (c.pending_operation_id) return conflict_error("cannot reconcile presentation while a write is pending");
  // Both values must match. An edit that leaves the revision number alone still changes the hash
  // and is adopted; an untouched file costs no transaction and no commit revision.
  if (c.observed_hash == file_hash && c.presentation_revision == file_revision) return {};
  QX_TRY_VOID(check_time(now_ms));
  if (file_revision > kSqliteMax) return invalid_message_error("presentation revision overflow");
  auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
      "failed to begin external presentation reconciliation"));
  // The row was read outside the transaction, so the update repeats the old values as conditions.
  // If a write was journalled in between, no row matches and that write is left alone.
  auto adopted = QX_TRY(in_context(
      db.run("UPDATE presentation_coordination SET observed_hash = ?1, presentation_revision = ?2,"
             " updated_at_unix_ms = max(updated_at_unix_ms, ?5) WHERE singleton = 1 AND pending_operation_id IS NULL"
             " AND observed_hash IS ?3 AND presentation_revision = ?4",
             file_hash, file_revision, c.observed_hash, c.presentation_revision, now_ms),
      "failed to reconcile external presentation coordination"));
  if (adopted == 0) return conflict_error("presentation write began while reconciling an external edit");
  auto [folder_text, commit] = QX_TRY(in_context(
      db.query_row<std::string, std::int64_t>("SELECT folder_id, commit_revision FROM workspace_state WHERE singleton = 1"),
      "failed to read Structured Folder revision for external presentation"));
  // The parsed ID is not used; the call is there to fail on a malformed Folder ID before the
  // commit.
  QX_TRY(parse_labelled_uuid("Folder ID", folder_text));
  if (commit < 0 || static_cast<std::uint64_t>(commit) >= kSqliteMax) {
    return invalid_message_error("Workspace commit revision overflow");
  }
  // An adopted edit counts as a Workspace change: commit revision 7 becomes 8, in the same
  // transaction as the new hash.
  QX_TRY_VOID(in_context(db.run("UPDATE workspace_state SET commit_revision = ?1,"
                                " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE singleton = 1",
                                commit + 1, now_ms),
                         "failed to advance Workspace revision for external presentation"));
  QX_TRY_VOID(in_context(tx.commit(), "failed to commit external presentation reconciliation"));
  return {};
}

namespace {

StructuredResult<PresentationWriteOutcome> write_presentation(StructuredFolderDatabase& bundle,
                                                              std::uint64_t expected_revision,
                                                              StructuredPresentationDocument document,
                                                              std::uint64_t now_ms);

}  // namespace

StructuredResult<PresentationWriteOutcome> write_structured_presentation(StructuredFolderDatabase& bundle,
                                                                         std::uint64_t expected_revision,
                                                                         StructuredPresentationDocument document,
                                                                         std::uint64_t now_ms) {
  // This process's own write: the bundle's passed page checks follow it.
  const auto pages = stamp_ahead_of_write(bundle.root);
  auto written = write_presentation(bundle, expected_revision, std::move(document), now_ms);
  // Runs when the write failed as well, since a failed call may already have committed a resumed
  // write or an adopted edit. Skipped when no stamp was obtained beforehand.
  if (pages) carry_structured_folder_pages(bundle.root, *pages);
  return written;
}

namespace {

// Settles earlier work first, then checks the caller's revision, then stages. A call that ends in
// a revision conflict can therefore still have completed a pending write or adopted a hand edit.
StructuredResult<PresentationWriteOutcome> write_presentation(StructuredFolderDatabase& bundle,
                                                              std::uint64_t expected_revision,
                                                              StructuredPresentationDocument document,
                                                              std::uint64_t now_ms) {
  QX_TRY_VOID(check_time(now_ms));
  // The connection's pages were checked when it opened: only the state rows are read again.
  QX_TRY(check_structured_folder_state(bundle.connection));
  QX_TRY_VOID(resume_pending_presentation_write(bundle, now_ms));
  QX_TRY_VOID(reconcile_external_presentation(bundle, now_ms));
  // Read again because resuming and reconciling may each have advanced the commit revision, which
  // the unchanged outcome below reports.
  StructuredFolderIntegrity integrity = QX_TRY(check_structured_folder_state(bundle.connection));
  auto read = read_structured_presentation(bundle.root);
  if (!read) return structured(std::move(read).error());
  // With no file this stays the default document at revision 0 with an empty hash, so the first
  // write must pass an expected_revision of 0.
  StructuredPresentationDocument current;
  std::optional<std::string> current_hash;
  // Refuses rather than replaces, so contents that could not be read as a presentation are not
  // lost to an ordinary write.
  if (auto* invalid = std::get_if<PresentationInvalid>(&*read)) {
    return invalid_message_error("cannot overwrite isolated presentation without an explicit repair intent: " +
                                 invalid->reason);
  }
  if (auto* valid = std::get_if<PresentationValid>(&*read)) {
    current = std::move(valid->document);
    current_hash = std::move(valid->observed_hash);
  }
  const std::uint64_t revision = current.presentationRevision;
  // The caller's document was based on expected_revision. If the file is now at 5 and the caller
  // expected 4, writing would discard the change that produced 5.
  if (revision != expected_revision) {
    return conflict_error("presentation revision changed from " + std::to_string(expected_revision) + " to " +
                          std::to_string(revision));
  }
  // Gives the submitted document the current revision, so that the byte comparison below reflects
  // content and not a revision number the caller happened to leave in it.
  document.documentVersion = 1;
  document.presentationRevision = revision;
  auto next = encode_structured_presentation(document);
  auto now = encode_structured_presentation(current);
  if (!next) return structured(std::move(next).error());
  if (!now) return structured(std::move(now).error());
  // Identical encodings end the call without staging, so neither revision moves. With no file on
  // disk, submitting a default document also lands here and creates no file.
  if (*next == *now) {
    return PresentationWriteOutcome{.written = false,
                                    .format_version = std::nullopt,
                                    .presentation_revision = revision,
                                    .commit_revision = static_cast<std::uint64_t>(integrity.commit_revision),
                                    .folder_id = integrity.folder_id,
                                    .store_generation = integrity.store_generation};
  }
  return stage_presentation_write(bundle, revision, current_hash, std::move(document), now_ms);
}

}  // namespace

}  // namespace quorex::folder_store::structured
