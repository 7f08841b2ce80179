/*
 * Changes a member's note file and its database rows as one journalled write that can be completed
 * or given up after an interruption. New bytes are staged and fsynced beside the target, a first
 * transaction records the operation and marks the member's observation as pending, the file is
 * replaced or deleted, and a second transaction finalizes the rows. If a run stops between the two
 * transactions, settling compares the file with the recorded target and finalizes or abandons the
 * operation. A lock on the bundle folder covers both writing and settling, so a pending row seen
 * under that lock belongs to no running writer.
 */
#include "folder_store/structured/member_notes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "core/sqlite/transaction.h"
#include "core/write_all.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/member_note_write_hook.h"
#include "folder_store/structured/presentation_write.h"
#include "json/json.h"

namespace quorex::folder_store::structured {

namespace fs = std::filesystem;

namespace {

// SQLite integers are signed 64-bit while revisions are unsigned here, so a revision is compared
// with this before one is added.
constexpr std::int64_t kSqliteMax = std::numeric_limits<std::int64_t>::max();

// Guards note_write_hook. Writers copy the function under this mutex and call the copy after
// releasing it.
std::mutex note_hook_mutex;
std::function<void()> note_write_hook;

// Reads errno at the moment of the call, so it has to run before any cleanup call that could
// overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// The facts of one write. write_member_note fills it for a new write and read_unfinished rebuilds
// it from the journal, so both go through the same finalization.
struct NoteWrite {
  Uuid operation_id{};
  Uuid member_id{};
  bool remove = false;
  // Empty for a delete; it then becomes null in both the payload and the observation.
  std::optional<std::string> target_hash;
  // Set for deletes too, although no staged file is created for them.
  std::string staged_file_name;
};

// The keys written here are the ones read_unfinished looks up. Renaming one would make rows
// already in a journal unreadable: without "memberId" or "delete", settling stops with a malformed
// payload error.
std::string note_payload(const NoteWrite& w) {
  json::Value payload = json::Value::object();
  payload["delete"] = w.remove;
  payload["memberId"] = w.member_id.to_string();
  payload["stagedFileName"] = w.staged_file_name;
  payload["targetHash"] = w.target_hash ? json::Value(*w.target_hash) : json::Value(nullptr);
  json::Writer writer;
  writer.raw(payload);
  return std::move(writer).take();
}

// Creates the staged file and returns only once its bytes are synced, so the later replace cannot
// expose a half-written note. O_EXCL refuses a name that already exists, and O_NOFOLLOW a symbolic
// link in its place.
StructuredResult<void> write_new_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return io_failure("failed to stage Structured Folder member note", last_error());
  if (write_all(fd, bytes) != 0) {
    // Saved before close, which may set errno itself.
    std::error_code error = last_error();
    ::close(fd);
    return io_failure("failed to flush Structured Folder member note", error);
  }
  if (::fsync(fd) != 0) {
    std::error_code error = last_error();
    ::close(fd);
    return io_failure("failed to flush Structured Folder member note", error);
  }
  // Some file systems report a delayed write error only at close, so its result counts as well.
  if (::close(fd) != 0) return io_failure("failed to flush Structured Folder member note", last_error());
  return {};
}

fs::path note_path(const fs::path& notes, const Uuid& member_id) { return notes / (member_id.to_string() + ".md"); }

// The finalization transaction: the observation takes the new state and revision, the journal
// row completes, and the commit revision advances.
StructuredResult<StructuredChangeSet> finalize_note_write(sqlite::Database& db, const NoteWrite& w, std::int64_t now) {
  // An immediate transaction takes the write lock at its start, so no other connection can change
  // the revision between the read below and the update.
  auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
      "failed to begin member note finalization"));
  // A first note reads 0 and is stored as revision 1; a member at 4 goes to 5. Deletes raise the
  // revision in the same way.
  std::uint64_t revision = QX_TRY(read_member_note_revision(db, w.member_id));
  if (revision >= static_cast<std::uint64_t>(kSqliteMax)) return invalid_message_error("member note revision overflow");
  const std::string member = w.member_id.to_string();
  // Clears the pending mark in the same statement that stores the new state. The max keeps the
  // time from running backwards: with 2000 stored and a now of 1500, it stays 2000.
  QX_TRY_VOID(in_context(
      db.run("INSERT INTO member_note_observations (member_id, presence, observed_hash, content_revision,"
             " pending_operation_id, updated_at_unix_ms) VALUES (?1, ?2, ?3, ?4, NULL, ?5)"
             " ON CONFLICT (member_id) DO UPDATE SET presence = excluded.presence,"
             " observed_hash = excluded.observed_hash, content_revision = excluded.content_revision,"
             " pending_operation_id = NULL,"
             " updated_at_unix_ms = max(member_note_observations.updated_at_unix_ms, excluded.updated_at_unix_ms)",
             member, w.remove ? "missing" : "present", w.target_hash, revision + 1, now),
      "failed to finalize member note observation"));
  // Matching only a row without a terminal state lets an operation finish once. A second attempt
  // updates 0 rows and returns an error before the commit, so the revision is not raised twice.
  auto finished = QX_TRY(in_context(
      db.run("UPDATE workspace_operations SET phase = 'completed', terminal_state = 'completed',"
             " updated_at_unix_ms = max(updated_at_unix_ms, ?2)"
             " WHERE operation_id = ?1 AND kind = 'member-note-write' AND terminal_state IS NULL",
             w.operation_id.to_string(), now),
      "failed to finalize member note operation"));
  if (finished != 1) return invalid_message_error("pending member note operation does not exist");
  // Runs while the transaction is open, so the commit revision and the note's own revision become
  // visible together.
  StructuredChangeSet change_set = QX_TRY(advance_workspace_commit_revision(
      db, affected_member_json(w.member_id, "note"), w.operation_id, w.member_id, now));
  QX_TRY_VOID(in_context(tx.commit(), "failed to commit member note finalization"));
  return change_set;
}

// Gives up a write whose file change did not take place. Presence, hash and content revision stay
// as they were; only the pending mark is cleared and the journal row closed.
StructuredResult<void> abandon_note_write(sqlite::Database& db, const fs::path& notes, const NoteWrite& w,
                                          std::int64_t now) {
  auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
      "failed to begin member note abandonment"));
  const std::string id = w.operation_id.to_string();
  QX_TRY_VOID(in_context(db.run("UPDATE member_note_observations SET pending_operation_id = NULL,"
                                " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE pending_operation_id = ?1",
                                id, now),
                         "failed to release member note observation"));
  QX_TRY_VOID(in_context(db.run("UPDATE workspace_operations SET phase = 'abandoned', terminal_state = 'abandoned',"
                                " updated_at_unix_ms = max(updated_at_unix_ms, ?2)"
                                " WHERE operation_id = ?1 AND kind = 'member-note-write' AND terminal_state IS NULL",
                                id, now),
                         "failed to abandon member note operation"));
  QX_TRY_VOID(in_context(tx.commit(), "failed to commit member note abandonment"));
  // The name may come from a journal payload. An empty one would resolve to the notes folder
  // itself and one with a slash could lead into another folder, so both are skipped. Removal
  // follows the commit, and its failure does not undo the abandonment.
  if (!w.staged_file_name.empty() && w.staged_file_name.find('/') == std::string::npos) {
    std::error_code ignored;
    fs::remove(notes / w.staged_file_name, ignored);
  }
  return {};
}

// A journal row left unfinished: its payload names the member and the target.
StructuredResult<NoteWrite> read_unfinished(const std::string& operation_id, const std::string& payload_json) {
  // The member and the delete flag are required, because without them there is no file state to
  // check. A missing hash or staged name is accepted: without a hash a non-delete write can never
  // match the file, so it is abandoned.
  NoteWrite w;
  w.operation_id = QX_TRY(parse_labelled_uuid("member note operation ID", operation_id));
  auto payload = json::parse(payload_json);
  if (!payload || !payload->is_object()) {
    return invalid_message_error("malformed member note operation payload: " + operation_id);
  }
  const json::Value& p = *payload;
  // Treats a value that is not a string as absent, which is how the null targetHash of a delete
  // becomes an empty optional.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto member = text("memberId");
  auto remove = p.find("delete");
  if (!member || remove == p.end() || !remove->is_boolean()) {
    return invalid_message_error("malformed member note operation payload: " + operation_id);
  }
  w.member_id = QX_TRY(parse_labelled_uuid("member ID", *member));
  w.remove = remove->get<bool>();
  w.target_hash = text("targetHash");
  w.staged_file_name = text("stagedFileName").value_or("");
  return w;
}

// Lets the note file decide the outcome, whatever phase the journal row shows. Callers hold the
// bundle lock, since otherwise a write that has committed its journal row but not yet replaced the
// file would be abandoned here.
StructuredResult<void> settle(sqlite::Database& db, const fs::path& notes, const NoteWrite& w, std::int64_t now) {
  auto current = QX_TRY(hash_bundle_file(note_path(notes, w.member_id), "member note"));
  // A delete has landed when no file is left; a write has landed when the file exists and its hash
  // equals the target. Old bytes or a missing file mean the replace did not happen.
  const bool landed = w.remove ? !current.has_value() : (current && current == w.target_hash);
  if (landed) {
    QX_TRY(finalize_note_write(db, w, now));
    return {};
  }
  return abandon_note_write(db, notes, w, now);
}

// Settles the unfinished note writes, or only the one named.
StructuredResult<void> settle_unfinished(sqlite::Database& db, const fs::path& bundle_root, std::int64_t now,
                                         const std::optional<std::string>& operation_id) {
  // A null ?1 selects all unfinished rows, a value just that operation. The rows are collected
  // before the loop because settling updates the same table. The ID breaks ties between equal
  // creation times, which keeps the order fixed.
  auto rows = QX_TRY(in_context(
      db.query_rows<std::string, std::string>(
          "SELECT operation_id, payload_json FROM workspace_operations WHERE kind = 'member-note-write'"
          " AND terminal_state IS NULL AND (?1 IS NULL OR operation_id = ?1)"
          " ORDER BY created_at_unix_ms, operation_id",
          operation_id),
      "failed to read unfinished member note operations"));
  const fs::path notes = bundle_root / "notes";
  // Each row is settled in its own transaction. The first failure ends the loop, and rows settled
  // before it stay settled.
  for (const auto& [id, payload] : rows) {
    NoteWrite w = QX_TRY(read_unfinished(id, payload));
    QX_TRY_VOID(settle(db, notes, w, now));
  }
  return {};
}

// The bundle's note-write lock: an advisory lock on the bundle folder that a note write holds
// from its journal row to its finalization and that settling takes first, so that settling never
// ends a write another process (the capture host beside the program) or connection has under
// way. Released when dropped.
class NoteWriteLock {
 public:
  static StructuredResult<NoteWriteLock> take(const fs::path& bundle_root) {
    // Every take opens its own descriptor, and flock belongs to the open file, so two takes
    // exclude each other even within one process. O_CLOEXEC keeps a program started by exec from
    // holding the lock on.
    NoteWriteLock lock(::open(bundle_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.fd_ < 0) return io_failure("failed to open Structured Folder bundle for a note write", last_error());
    // A note write takes milliseconds: wait up to the busy timeout of the database.
    for (int waited_ms = 0; ::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0; waited_ms += 10) {
      // A file system without advisory locks leaves only this process's own order.
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      // Counts sleeps of 10 ms, so after 500 of them, and one more failed attempt, the caller gets
      // a busy error instead of waiting on.
      if (waited_ms >= 5000) {
        return io_failure("failed to lock Structured Folder member notes",
                          std::make_error_code(std::errc::device_or_resource_busy));
      }
      ::usleep(10'000);
    }
    return lock;
  }
  // Leaves -1 behind, so the moved-from object does not close the descriptor and drop the lock
  // early.
  NoteWriteLock(NoteWriteLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  NoteWriteLock& operator=(NoteWriteLock&&) = delete;
  ~NoteWriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  explicit NoteWriteLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace

// Gives 0 for a missing row and for a null revision alike. A member whose first write is only
// prepared also reads 0, since preparation inserts revision 0.
StructuredResult<std::uint64_t> read_member_note_revision(sqlite::Database& db, const Uuid& member_id) {
  auto row = db.query_row<std::int64_t>(
      "SELECT COALESCE(content_revision, 0) FROM member_note_observations WHERE member_id = ?1", member_id.to_string());
  if (!row) {
    if (row.error().is_no_rows()) return std::uint64_t{0};
    return sqlite_failure("failed to read member note observation", std::move(row).error());
  }
  return static_cast<std::uint64_t>(std::get<0>(*row));
}

// Takes the lock itself, so it must not be called by code that already holds it: it would wait for
// its own caller and end with the busy error.
StructuredResult<void> settle_unfinished_note_writes(sqlite::Database& db, const fs::path& bundle_root,
                                                     std::int64_t now_ms) {
  auto lock = QX_TRY(NoteWriteLock::take(bundle_root));
  return settle_unfinished(db, bundle_root, now_ms, std::nullopt);
}

StructuredResult<StructuredChangeSet> write_member_note(sqlite::Database& db, const fs::path& bundle_root,
                                                        const Uuid& member_id,
                                                        const std::optional<std::string>& content,
                                                        std::int64_t now) {
  const fs::path notes = bundle_root / "notes";
  std::error_code created;
  fs::create_directories(notes, created);
  if (created) return io_failure("failed to create Structured Folder notes directory", created);
  // Looks at the entry itself without following it, so a symbolic link named notes is refused even
  // when it points to a folder.
  struct stat st {};
  if (::lstat(notes.c_str(), &st) != 0) {
    return io_failure("failed to inspect Structured Folder notes directory", last_error());
  }
  if (!S_ISDIR(st.st_mode)) {
    return invalid_message_error("Structured Folder notes path must be a directory inside its bundle");
  }

  // Held by this local until the function returns, hence through preparation, the file change, the
  // hook and finalization.
  auto lock = QX_TRY(NoteWriteLock::take(bundle_root));
  // A write left pending for this member is settled before the new one, so its revision counts.
  auto pending = QX_TRY(in_context(
      db.query_rows<std::string>("SELECT pending_operation_id FROM member_note_observations WHERE member_id = ?1"
                                 " AND pending_operation_id IS NOT NULL",
                                 member_id.to_string()),
      "failed to read member note observation"));
  if (!pending.empty()) {
    // Uses the variant that takes no lock, because this function already holds it.
    QX_TRY_VOID(settle_unfinished(db, bundle_root, now, std::get<0>(pending.front())));
  }

  NoteWrite w;
  w.operation_id = Uuid::random_v4();
  w.member_id = member_id;
  // Empty content counts as a delete: "" stages no file, has no target hash and unlinks the note.
  w.remove = !content || content->empty();
  // The random operation ID gives each write its own name, which the exclusive creation needs. The
  // file is staged in the notes folder itself, so the replace stays within one folder.
  w.staged_file_name = "." + member_id.to_string() + ".quorex-write-" + w.operation_id.to_string() + ".tmp";
  const fs::path staged = notes / w.staged_file_name;
  if (!w.remove) {
    w.target_hash = observed_hash(*content);
    // Staged before the journal row exists, so a committed row for a write implies that its bytes
    // were fully on disk.
    QX_TRY_VOID(write_new_file(staged, *content));
  }
  // Meant for a failed preparation, when no committed row would lead settling to the staged file.
  auto drop_stage = [&] {
    if (w.remove) return;
    std::error_code ignored;
    fs::remove(staged, ignored);
  };

  // The first of the two transactions. As a lambda, it brings all its early returns to one place,
  // where the staged file is dropped.
  auto prepare = [&]() -> StructuredResult<void> {
    auto tx = QX_TRY(in_context(sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate),
        "failed to begin member note preparation"));
    // Checked inside the immediate transaction, so the member cannot disappear between this check
    // and the inserts.
    auto [exists] = QX_TRY(in_context(
        db.query_row<std::int64_t>("SELECT EXISTS(SELECT 1 FROM members WHERE member_id = ?1)", member_id.to_string()),
        "failed to verify member for note write"));
    if (exists == 0) return invalid_message_error("member does not exist");
    QX_TRY_VOID(in_context(db.run("INSERT INTO workspace_operations (operation_id, kind, phase, payload_json,"
                                  " checkpoint_json, terminal_state, created_at_unix_ms, updated_at_unix_ms)"
                                  " VALUES (?1, 'member-note-write', 'staged', ?2, NULL, NULL, ?3, ?3)",
                                  w.operation_id.to_string(), note_payload(w), now),
                           "failed to record member note operation"));
    // A member without an observation gets a placeholder: missing, revision 0. For an existing row
    // only the pending mark and the time change, so readers keep seeing the old presence, hash and
    // revision until finalization.
    QX_TRY_VOID(in_context(
        db.run("INSERT INTO member_note_observations (member_id, presence, observed_hash, content_revision,"
               " pending_operation_id, updated_at_unix_ms) VALUES (?1, 'missing', NULL, 0, ?2, ?3)"
               " ON CONFLICT (member_id) DO UPDATE SET pending_operation_id = excluded.pending_operation_id,"
               " updated_at_unix_ms = max(member_note_observations.updated_at_unix_ms, excluded.updated_at_unix_ms)"
               " WHERE member_note_observations.pending_operation_id IS NULL",
               member_id.to_string(), w.operation_id.to_string(), now),
        "failed to mark pending member note operation"));
    QX_TRY_VOID(in_context(tx.commit(), "failed to commit member note preparation"));
    return {};
  };
  if (auto prepared = prepare(); !prepared) {
    drop_stage();
    return tl::unexpected(std::move(prepared).error());
  }

  // From here on a failure returns without touching the journal. The row stays unfinished, and the
  // next write to this member or a general settling decides it from the file.
  const fs::path target = note_path(notes, member_id);
  if (!w.remove) {
    // A file that is already gone is the state a delete wants, so ENOENT is no error.
    QX_TRY_VOID(replace_file_atomically(staged, target));
  } else if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
    return io_failure("failed to delete Structured Folder member note", last_error());
  }
  // Comes before finalization so that the changed folder entry is asked onto the disk before the
  // database calls the write complete.
  sync_directory_best_effort(notes);
  std::function<void()> hook;
  {
    std::scoped_lock lock(note_hook_mutex);
    // Copied so that the call below runs without the mutex; a hook that sets or removes the hook
    // would otherwise deadlock.
    hook = note_write_hook;
  }
  if (hook) hook();
  // If this fails, the file already has its new state, so a later settling finds the target
  // reached and finalizes then.
  return finalize_note_write(db, w, now);
}

// Replacing the hook does not affect a write that has already taken its copy.
void set_member_note_write_hook(std::function<void()> hook) {
  std::scoped_lock lock(note_hook_mutex);
  note_write_hook = std::move(hook);
}

}  // namespace quorex::folder_store::structured
