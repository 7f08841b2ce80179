/*
 * Keeps the member catalogue: one handler creates or refreshes a member from what was observed on
 * disk, the other changes only its lifecycle. Both bump entity_revision and catalog_revision on
 * every update, even if no field differs, and return a "catalog" change entry with the member's
 * id. ensure_member first settles which id is meant, then frees the path if another member holds
 * it, then writes the row; the order keeps two active members from sharing a path.
 */
#include <cstdint>

#include "core/sqlite/statement_cache.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/domain_handlers.h"
#include "folder_store/structured/sql_steps.h"

namespace quorex::folder_store::structured::handlers {

namespace {

// Sizes and times arrive unsigned, while SQLite stores signed 64-bit integers; larger values are
// refused, not wrapped.
constexpr std::uint64_t kSqliteMax = static_cast<std::uint64_t>(INT64_MAX);

// The stored path and platform identity of a member, none when it has no row.
sqlite::Result<std::optional<std::tuple<std::string, std::optional<std::string>>>> inspect_member_location(
    sqlite::Database& db, const std::string& member_id) {
  return first_row<std::string, std::optional<std::string>>(
      db, "SELECT relative_path, platform_identity FROM members WHERE member_id = ?1", member_id);
}

AppliedMutation catalog_change(const Uuid& member_id) {
  return AppliedMutation{affected_member_json(member_id, "catalog"), member_id};
}

}  // namespace

// The id comes from one of three places: the caller's member_id, else the active member already at
// the path, else a new random one. A named member without a row is created under the given id, so
// a caller can choose ids itself. Range checks run before any statement, so that refusal writes
// nothing.
StructuredResult<AppliedMutation> ensure_member(sqlite::Database& db, const mutation::EnsureMember& m,
                                                std::int64_t now) {
  if (m.observed_size && *m.observed_size > kSqliteMax) {
    return invalid_message_error("observed member size exceeds SQLite range");
  }
  if (m.observed_mtime_unix_ms && *m.observed_mtime_unix_ms > kSqliteMax) {
    return invalid_message_error("observed member mtime exceeds SQLite range");
  }

  // Only an active member holds a path. A missing or deleted one with the same path is not found
  // here, so without a member_id the file gets a new id.
  auto holder = QX_TRY(in_context(
      first_row<std::string, std::optional<std::string>>(
          db, "SELECT member_id, platform_identity FROM members WHERE relative_path = ?1 AND lifecycle = 'active'",
          m.relative_path),
      "failed to resolve active member path"));
  Uuid member_id;
  if (m.member_id) {
    if (holder && std::get<0>(*holder) != m.member_id->to_string()) {
      const auto& holder_identity = std::get<1>(*holder);
      // The first test matters: two absent identities compare equal, and without it two files of
      // unknown identity would pass as the same one.
      const bool same_file = m.platform_identity && holder_identity == m.platform_identity;
      if (!m.displace_same_file_holder || !same_file) {
        return conflict_error("active member path belongs to a different member");
      }
      // The holder is marked missing before the named member takes over the path below. MAX keeps
      // updated_at from going backwards when the clock does: with 2000 stored and `now` at 1500 it
      // stays 2000.
      QX_TRY_VOID(in_context(
          sqlite::run_cached(db, "UPDATE members SET lifecycle = 'missing', entity_revision = entity_revision + 1,"
                                 " catalog_revision = catalog_revision + 1,"
                                 " updated_at_unix_ms = MAX(updated_at_unix_ms, ?2) WHERE member_id = ?1",
                             std::get<0>(*holder), now),
          "failed to displace duplicate Structured Folder member"));
    }
    member_id = *m.member_id;
  } else if (holder) {
    member_id = QX_TRY(parse_labelled_uuid("member ID", std::get<0>(*holder)));
  } else {
    member_id = Uuid::random_v4();
  }
  std::string id = member_id.to_string();

  // Read before the update, which overwrites the path and identity that the history row needs.
  auto stored = QX_TRY(in_context(inspect_member_location(db, id), "failed to inspect member before refresh"));
  if (stored) {
    auto& [old_path, old_identity] = *stored;
    // A refresh in place, with the same path, adds no history row.
    if (old_path != m.relative_path) {
      QX_TRY_VOID(in_context(
          sqlite::run_cached(db, "INSERT INTO member_location_history (history_id, member_id, relative_path,"
                                 " platform_identity, observed_from_unix_ms, observed_until_unix_ms, reason)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?5, 'refresh')",
                             Uuid::random_v4().to_string(), id, old_path, old_identity, now),
          "failed to record member location history"));
    }
    // The observed fields are replaced as a set, so a value left out of the mutation does not keep
    // its old content. Setting 'active' also brings a missing, departed or deleted member back
    // under its old id.
    QX_TRY_VOID(in_context(
        sqlite::run_cached(db, "UPDATE members SET relative_path = ?2, basename = ?3, member_kind = ?4,"
                               " lifecycle = 'active', entity_revision = entity_revision + 1,"
                               " catalog_revision = catalog_revision + 1, observed_size = ?5,"
                               " observed_mtime_unix_ms = ?6, platform_identity = ?7, content_fingerprint = ?8,"
                               " updated_at_unix_ms = MAX(updated_at_unix_ms, ?9) WHERE member_id = ?1",
                           id, m.relative_path, m.basename, member_kind_name(m.member_kind), m.observed_size,
                           m.observed_mtime_unix_ms, m.platform_identity, m.content_fingerprint, now),
        "failed to refresh Structured Folder member"));
  } else {
    // A new member starts at revision 1 in both counters, with `now` as its creation and update
    // time.
    QX_TRY_VOID(in_context(
        sqlite::run_cached(db, "INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle,"
                               " entity_revision, catalog_revision, observed_size, observed_mtime_unix_ms,"
                               " observed_ctime_unix_ms, platform_identity, content_fingerprint, created_at_unix_ms,"
                               " updated_at_unix_ms)"
                               " VALUES (?1, ?2, ?3, ?4, 'active', 1, 1, ?5, ?6, NULL, ?7, ?8, ?9, ?9)",
                           id, m.relative_path, m.basename, member_kind_name(m.member_kind), m.observed_size,
                           m.observed_mtime_unix_ms, m.platform_identity, m.content_fingerprint, now),
        "failed to create Structured Folder member"));
  }
  return catalog_change(member_id);
}

StructuredResult<AppliedMutation> set_member_lifecycle(sqlite::Database& db, const mutation::SetMemberLifecycle& m,
                                                       std::int64_t now) {
  std::int64_t changed = QX_TRY(in_context(
      sqlite::run_cached(db, "UPDATE members SET lifecycle = ?2, entity_revision = entity_revision + 1,"
                             " catalog_revision = catalog_revision + 1,"
                             " updated_at_unix_ms = MAX(updated_at_unix_ms, ?3) WHERE member_id = ?1",
                         m.member_id.to_string(), member_lifecycle_name(m.lifecycle), now),
      "failed to set Structured Folder member lifecycle"));
  // The update matches on the id alone, so a count of 0 means there is no such member; it reports
  // that instead of returning a change entry for nothing.
  if (changed != 1) return invalid_message_error("member does not exist");
  return catalog_change(m.member_id);
}

}  // namespace quorex::folder_store::structured::handlers
