/*
 * Carries a workspace's member rows along when files move on disk, and journals planned moves so
 * that an interrupted one can be finished later. The journalling call writes the moves as one
 * unfinished row and notes its id in a process-wide, mutex-guarded set; the caller then renames on
 * disk and relocates the members. Settling reads the unfinished rows back, checks each move
 * against the disk, runs the same relocation where the file did arrive, and deletes the row. The
 * release call takes an id out of the set, after which an unnamed settle will pick its row up.
 */
#include "folder_store/workspace_data/member_relocation.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/sqlite/transaction.h"
#include "core/utf8.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/member_registration.h"
#include "json/json.h"
#include "workspace/computations/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

namespace {

// The DELETE in settle_one spells this same word out as a literal, so the two must change together
// or settled rows would stay behind.
constexpr const char* kMemberRelocation = "member-relocation";

// The journalled moves this process is making now.
std::mutex in_flight_mutex;
// Held in memory only, so it starts empty in a new process: rows left by a process that was killed
// are then not held back from settling.
std::unordered_set<std::string> in_flight;

bool is_in_flight(const std::string& operation_id) {
  std::scoped_lock lock(in_flight_mutex);
  return in_flight.contains(operation_id);
}

std::string moves_payload(const std::vector<PlannedMemberMove>& moves) {
  json::Value list = json::Value::array();
  for (const PlannedMemberMove& move : moves) {
    json::Value entry = json::Value::object();
    entry["from"] = move.from;
    entry["to"] = move.to;
    entry["folder"] = move.source.is_folder;
    const ObservedEntry& seen = move.source;
    // An unknown fact is written as null, which read_move turns back into an absent value because
    // null is neither a string nor a number.
    entry["identity"] = seen.platform_identity ? json::Value(*seen.platform_identity) : json::Value(nullptr);
    entry["size"] = seen.size ? json::Value(*seen.size) : json::Value(nullptr);
    entry["mtimeUnixMs"] = seen.mtime_unix_ms ? json::Value(*seen.mtime_unix_ms) : json::Value(nullptr);
    list.push_back(std::move(entry));
  }
  json::Value payload = json::Value::object();
  payload["moves"] = std::move(list);
  json::Writer writer;
  writer.raw(payload);
  return std::move(writer).take();
}

// Both paths are required and their absence drops the move; the remaining facts are optional, and
// a missing one only narrows what arrived() can match on.
std::optional<PlannedMemberMove> read_move(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // Null, text, negative and fractional values all read as absent, so a malformed fact can never
  // count as a match.
  auto number = [&](const char* key) -> std::optional<std::uint64_t> {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
  };
  auto from = text("from");
  auto to = text("to");
  if (!from || !to) return std::nullopt;
  PlannedMemberMove move{*from, *to, {}};
  auto folder = entry.find("folder");
  move.source.is_folder = folder != entry.end() && folder->is_boolean() && folder->get<bool>();
  move.source.platform_identity = text("identity");
  move.source.size = number("size");
  move.source.mtime_unix_ms = number("mtimeUnixMs");
  return move;
}

// The file at the new path is the one that was at the old path before the move: its identity,
// or (a move across file systems) its kind, size and time.
bool arrived(const PlannedMemberMove& move, const ObservedEntry& seen) {
  // Without an identity at the new path there is nothing to compare, so the move is not taken as
  // done.
  if (!seen.platform_identity) return false;
  if (move.source.platform_identity == seen.platform_identity) return true;
  // Size and time must be known at the source, since two absent optionals would compare equal and
  // let an unrelated entry pass on kind alone.
  return move.source.is_folder == seen.is_folder && move.source.size && move.source.size == seen.size &&
         move.source.mtime_unix_ms && move.source.mtime_unix_ms == seen.mtime_unix_ms;
}

// Relocations and the removal of the row happen inside the one batch opened here. An error on the
// way returns before the DELETE, so the row remains for another settle. Moves that are skipped do
// not keep the row alive.
Status settle_one(sqlite::Database& db, const WorkspaceDescriptor& descriptor, const std::string& operation_id,
                  const std::string& payload_json) {
  // Immediate takes the write lock at the start, so no other connection can change the member rows
  // between the checks below and the writes that rest on them.
  auto batch = sqlite::TransactionBatch::begin(db, sqlite::TransactionBehavior::Immediate);
  if (!batch) return fail("Failed to begin settling Workspace moves: " + batch.error().message);
  auto payload = json::parse(payload_json);
  const fs::path root = workspace_root(descriptor);
  if (payload && payload->is_object() && payload->contains("moves") && (*payload)["moves"].is_array()) {
    for (const json::Value& entry : (*payload)["moves"]) {
      auto move = read_move(entry);
      if (!move) continue;
      auto held = structured::list_structured_folder_members_at_or_under(db, move->from);
      if (!held) return fail(structured::structured_error_text(held.error()));
      // One active member at or below the old path is enough to go on; a folder may have no active
      // row itself while files inside it do.
      if (std::none_of(held->begin(), held->end(), [](const structured::StructuredMember& member) {
            return member.lifecycle == structured::MemberLifecycle::Active;
          })) {
        continue;  // relocated already, or never a member
      }
      struct stat info {};
      // lstat does not follow links, so a symbolic link still sitting at the old path counts as
      // not moved even when its target is gone.
      if (::lstat((root / move->from).c_str(), &info) == 0) continue;  // not moved
      if (!arrived(*move, observe_entry(root / move->to))) continue;
      QX_TRY_VOID(relocate_workspace_members(db, descriptor, root / move->from, root / move->to));
    }
  }
  // A settled record names nothing anyone reads again; a move of many files would grow the bundle.
  if (auto ended = db.run("DELETE FROM workspace_operations WHERE operation_id = ?1 AND kind = 'member-relocation'",
                          operation_id);
      !ended) {
    return fail("Failed to end a journalled Workspace move: " + ended.error().message);
  }
  if (auto committed = batch->commit(); !committed) {
    return fail("Failed to commit settling Workspace moves: " + committed.error().message);
  }
  return {};
}

}  // namespace

Status relocate_workspace_members(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                  const fs::path& old_path, const fs::path& new_path) {
  auto old_relative = workspace_relative_bytes(workspace_root(descriptor), old_path);
  auto new_relative = workspace_relative_bytes(workspace_root(descriptor), new_path);
  // Both ends lie outside the workspace, so no member is concerned.
  if (!old_relative && !new_relative) return {};

  if (!old_relative) {
    if (!observe_entry(new_path).platform_identity) return {};  // unreadable or gone again
    QX_TRY_VOID(ensure_workspace_member(db, descriptor, new_path, new_path.filename().native()));
    return {};
  }

  const std::string& from = *old_relative;
  auto members = structured::list_structured_folder_members_at_or_under(db, from);
  if (!members) return fail(structured::structured_error_text(members.error()));
  std::vector<structured::StructuredDomainMutation> mutations;
  for (const auto& member : *members) {
    const std::string& path = member.relative_path;
    const bool itself = path == from;
    // The slash test keeps siblings out: with from "docs/a" (6 bytes), "docs/a/x.txt" has '/' at
    // index 6 and follows, while "docs/ab.txt" has 'b' there and is passed over.
    if (!itself && !(path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')) continue;
    // The file left the workspace: only the lifecycle changes here, and the member keeps its id.
    if (!new_relative) {
      mutations.push_back(structured::mutation::SetMemberLifecycle{member.member_id, structured::MemberLifecycle::Missing});
      continue;
    }
    // Only the leading part is replaced: moving "docs" to "old/docs" turns "docs/a/x" into
    // "old/docs" plus "/a/x".
    std::string moved = itself ? *new_relative : *new_relative + path.substr(from.size());
    // Returns before anything is committed, so one bad name leaves every member of this move at
    // its old path.
    if (!is_valid_utf8(moved)) return fail("File name is not valid UTF-8: " + to_utf8_lossy(moved));
    fs::path location = workspace_root(descriptor) / moved;
    ObservedEntry observed = observe_entry(location);
    std::string basename = location.filename().native();
    // filename() is empty for a path ending in a separator; the name already recorded is kept
    // then.
    if (basename.empty()) basename = member.basename;
    // Reusing the member id makes this a change of path, not a new member. Kind, size, time and
    // identity are observed afresh at the new location, while the content fingerprint is carried
    // over, as no content is read here.
    mutations.push_back(structured::mutation::EnsureMember{
        .member_id = member.member_id,
        .relative_path = moved,
        .basename = basename,
        .member_kind = observed.is_folder ? structured::MemberKind::Directory : structured::MemberKind::File,
        .observed_size = observed.size,
        .observed_mtime_unix_ms = observed.mtime_unix_ms,
        .platform_identity = observed.platform_identity,
        .content_fingerprint = member.content_fingerprint,
        .displace_same_file_holder = true});
  }
  if (mutations.empty()) return {};
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

Result<Uuid> journal_member_moves(sqlite::Database& db, const std::vector<PlannedMemberMove>& moves) {
  const Uuid operation_id = Uuid::random_v4();
  const auto now = static_cast<std::int64_t>(structured::unix_now_ms());
  {
    // The id goes in before the row is written; otherwise a settle on another thread could find
    // the row first and treat a move still being made as abandoned.
    std::scoped_lock lock(in_flight_mutex);
    in_flight.insert(operation_id.to_string());
  }
  // The NULL terminal_state is what marks the operation unfinished, and settle_member_moves
  // selects on it.
  if (auto recorded = db.run("INSERT INTO workspace_operations (operation_id, kind, phase, payload_json,"
                             " checkpoint_json, terminal_state, created_at_unix_ms, updated_at_unix_ms)"
                             " VALUES (?1, ?2, 'planned', ?3, NULL, NULL, ?4, ?4)",
                             operation_id.to_string(), kMemberRelocation, moves_payload(moves), now);
      !recorded) {
    // No row exists to settle, so the id must not linger in the set.
    release_member_moves(operation_id);
    return fail("Failed to journal Workspace moves: " + recorded.error().message);
  }
  return operation_id;
}

void release_member_moves(const Uuid& operation_id) {
  std::scoped_lock lock(in_flight_mutex);
  in_flight.erase(operation_id.to_string());
}

Status settle_member_moves(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                           const std::optional<Uuid>& only) {
  // Left empty, this binds as NULL and the query's "?2 IS NULL" branch lets every unfinished
  // operation through.
  std::optional<std::string> named;
  if (only) named = only->to_string();
  auto rows = db.query_rows<std::string, std::string>(
      "SELECT operation_id, payload_json FROM workspace_operations WHERE kind = ?1 AND terminal_state IS NULL"
      " AND (?2 IS NULL OR operation_id = ?2) ORDER BY created_at_unix_ms, operation_id",
      kMemberRelocation, named);
  if (!rows) return fail("Failed to read journalled Workspace moves: " + rows.error().message);
  for (const auto& [operation_id, payload] : *rows) {
    // Naming an operation overrides the in-flight check, so the process making the moves can
    // settle its own before releasing it.
    if (!only && is_in_flight(operation_id)) continue;
    // Each operation has its own transaction: a failure ends the loop, but those settled before it
    // stay settled.
    QX_TRY_VOID(settle_one(db, descriptor, operation_id, payload));
  }
  return {};
}

}  // namespace quorex::workspace
