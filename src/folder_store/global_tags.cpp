/*
 * Keeps the profile's global tags in SQLite: listing them, creating or changing them, retiring
 * them, and adding those that arrive as capsules. The query, row-writing and resolving functions
 * work on a bare connection, while list_global_tags, upsert_global_tag and retire_global_tag run
 * them under the Folder Store lock. Whole tags are selected with one shared column list and
 * decoded by read_global_tag_row, so the two must agree on order. Retiring changes only the
 * lifecycle and time and keeps the row, so a retired tag still counts as present when capsules are
 * resolved.
 */
#include "folder_store/global_tags.h"

#include "core/sqlite/statement_cache.h"

#include <limits>

#include "json/json.h"

namespace quorex::folder_store {

namespace {

// read_global_tag_row reads these by position, so a column added or moved here must be added or
// moved there too. Neighbours often share a type, and a swap of label and tag_id, for example,
// would still compile and fail only when a row is decoded.
constexpr std::string_view kTagColumns =
    "tag_id, label, icon, color_json, definition_revision, origin_profile_id, lifecycle, created_at_unix_ms,"
    " updated_at_unix_ms";

// SQLite integers are signed 64-bit, so an unsigned time can be twice as large as what a column
// holds.
constexpr auto kSqliteTimeMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Run before the writes, so an unusable time is refused before the table is touched:
// 9223372036854775807 passes and 9223372036854775808 fails.
ProfileResult<void> check_time(std::uint64_t now_ms) {
  if (now_ms > kSqliteTimeMax) return tl::unexpected(ProfileStoreError::invalid("timestamp exceeds SQLite range"));
  return {};
}

// Reports bad text as an SQLite conversion error, so a malformed id travels the same error path as
// a column that cannot be read. The name only serves the message, as in "malformed tag ID: ...".
sqlite::Result<Uuid> parse_uuid_column(std::string_view name, const std::string& text) {
  auto parsed = parse_uuid(text);
  if (!parsed) {
    return tl::unexpected(sqlite::Error::conversion("malformed " + std::string(name) + ": " + parsed.error()));
  }
  return *parsed;
}

// Collects every row of a prepared listing; the first row that fails ends it.
ProfileResult<std::vector<GlobalTagRecord>> collect_global_tag_rows(sqlite::Statement& statement) {
  std::vector<GlobalTagRecord> tags;
  while (true) {
    bool more = QX_TRY(with_context(statement.step(), "failed to list global tags"));
    if (!more) break;
    // Rows already gathered are dropped when one fails to decode, so a caller gets the full
    // listing or an error, never a part.
    tags.push_back(QX_TRY(with_context(read_global_tag_row(statement), "failed to decode global tags")));
  }
  return tags;
}

// Reads back one tag whatever its lifecycle. A missing row is an error here, not an empty answer,
// because the caller has just written the row.
ProfileResult<GlobalTagRecord> read_global_tag(sqlite::Database& db, const Uuid& tag_id) {
  constexpr const char* context = "failed to read global tag";
  auto statement = QX_TRY(with_context(
      sqlite::prepare_cached(db, "SELECT " + std::string(kTagColumns) + " FROM global_tags WHERE tag_id = ?1"), context));
  QX_TRY_VOID(with_context(statement->bind_all(tag_id.to_string()), context));
  if (!QX_TRY(with_context(statement->step(), context))) {
    return tl::unexpected(ProfileStoreError::sqlite(context, sqlite::Error::no_rows()));
  }
  return with_context(read_global_tag_row(*statement), context);
}

// The JSON shape of a tag, with both ids as text. serialize_global_tag fills it by position, so
// the field order here must match the order of values there.
struct GlobalTagForm {
  std::string tag_id;
  std::string label;
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
  std::uint64_t definition_revision;
  std::string origin_profile_id;
  std::string lifecycle;
  std::uint64_t created_at_unix_ms;
  std::uint64_t updated_at_unix_ms;
};

inline auto json_description(json::Tag<GlobalTagForm>) {
  return json::record<GlobalTagForm>(
      "GlobalTagRecord", json::required("tagId", &GlobalTagForm::tag_id),
      json::required("label", &GlobalTagForm::label),
      json::optional("icon", &GlobalTagForm::icon), json::optional("colorJson", &GlobalTagForm::color_json),
      json::required("definitionRevision", &GlobalTagForm::definition_revision),
      json::required("originProfileId", &GlobalTagForm::origin_profile_id),
      json::required("lifecycle", &GlobalTagForm::lifecycle),
      json::required("createdAtUnixMs", &GlobalTagForm::created_at_unix_ms),
      json::required("updatedAtUnixMs", &GlobalTagForm::updated_at_unix_ms));
}

}  // namespace

// Expects a statement that stands on a row. The nine types and the nine names bound to them follow
// kTagColumns one for one; either id being malformed fails the whole row.
sqlite::Result<GlobalTagRecord> read_global_tag_row(const sqlite::Statement& row) {
  auto [tag, label, icon, color, revision, origin, lifecycle, created, updated] =
      QX_TRY((row.read_row<std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                           std::uint64_t, std::string, std::string, std::uint64_t, std::uint64_t>()));
  GlobalTagRecord record;
  record.tag_id = QX_TRY(parse_uuid_column("tag ID", tag));
  record.label = std::move(label);
  record.icon = std::move(icon);
  record.color_json = std::move(color);
  record.definition_revision = revision;
  record.origin_profile_id = QX_TRY(parse_uuid_column("origin profile ID", origin));
  record.lifecycle = std::move(lifecycle);
  record.created_at_unix_ms = created;
  record.updated_at_unix_ms = updated;
  return record;
}

ProfileResult<std::vector<GlobalTagRecord>> query_global_tags(sqlite::Database& db, bool include_retired) {
  std::string sql = "SELECT " + std::string(kTagColumns) + " FROM global_tags";
  if (!include_retired) sql += " WHERE lifecycle = 'active'";
  // Labels need not be unique, so the tag id breaks ties and keeps the order stable between calls.
  sql += " ORDER BY label, tag_id";
  auto statement = QX_TRY(with_context(sqlite::prepare_cached(db, sql), "failed to prepare global tag listing"));
  return collect_global_tag_rows(*statement);
}

// A new row takes now_ms for both times. On conflict created_at_unix_ms is absent from the SET
// list and so survives, and the update time never moves back: a row stamped 500 and changed at 400
// stays at 500. The given definition revision replaces the stored one without comparison.
ProfileResult<GlobalTagRecord> upsert_global_tag_row(sqlite::Database& db, const GlobalTagUpsert& upsert,
                                                     std::uint64_t now_ms) {
  QX_TRY_VOID(check_time(now_ms));
  auto changed = QX_TRY(with_context(
      db.run("INSERT INTO global_tags (tag_id, label, icon, color_json, definition_revision, origin_profile_id,"
             " lifecycle, created_at_unix_ms, updated_at_unix_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'active', ?7, ?7)"
             " ON CONFLICT (tag_id) DO UPDATE SET label = excluded.label, icon = excluded.icon,"
             " color_json = excluded.color_json, definition_revision = excluded.definition_revision,"
             " origin_profile_id = excluded.origin_profile_id, lifecycle = 'active',"
             " updated_at_unix_ms = max(global_tags.updated_at_unix_ms, excluded.updated_at_unix_ms)",
             upsert.tag_id.to_string(), upsert.label, upsert.icon, upsert.color_json, upsert.definition_revision,
             upsert.origin_profile_id.to_string(), now_ms),
      "failed to upsert global tag"));
  if (changed == 0) return tl::unexpected(ProfileStoreError::invalid("global tag upsert did not affect any row"));
  // Read back rather than built from the input, since the stored times can differ from now_ms on
  // an update.
  return read_global_tag(db, upsert.tag_id);
}

// The lifecycle condition in the WHERE clause makes an unknown tag and an already retired one look
// alike: both change zero rows and give the same error. A second retire therefore fails and leaves
// the time of the first.
ProfileResult<void> retire_global_tag_row(sqlite::Database& db, const Uuid& tag_id, std::uint64_t now_ms) {
  QX_TRY_VOID(check_time(now_ms));
  auto changed = QX_TRY(with_context(
      db.run("UPDATE global_tags SET lifecycle = 'retired', updated_at_unix_ms = max(updated_at_unix_ms, ?2)"
             " WHERE tag_id = ?1 AND lifecycle = 'active'",
             tag_id.to_string(), now_ms),
      "failed to retire global tag"));
  if (changed != 1) return tl::unexpected(ProfileStoreError::invalid("active global tag does not exist"));
  return {};
}

// Works through the capsules in order and stops at the first error. It opens no transaction, so
// tags inserted before that error stay unless the caller's own transaction rolls them back.
ProfileResult<CapsuleResolution> resolve_tag_capsules(sqlite::Database& db,
                                                      const std::vector<GlobalTagCapsule>& capsules,
                                                      std::uint64_t now_ms) {
  CapsuleResolution resolution;
  for (const GlobalTagCapsule& capsule : capsules) {
    auto found = sqlite::query_row_cached<std::int64_t>(db, "SELECT 1 FROM global_tags WHERE tag_id = ?1 LIMIT 1",
                                                        capsule.tag_id.to_string());
    // A capsule repeated in the list ends here the second time, since the first one's insert is
    // already visible on this connection; its id is reported once.
    if (found) continue;
    // Only the absence of a row means the tag must be created; other failures must not be taken
    // for that.
    if (!found.error().is_no_rows()) {
      return tl::unexpected(
          ProfileStoreError::sqlite("failed to read global tag for capsule resolve", std::move(found).error()));
    }
    QX_TRY(upsert_global_tag_row(db,
                                 GlobalTagUpsert{capsule.tag_id, capsule.label, capsule.icon, capsule.color_json, 1,
                                                 capsule.origin_profile_id},
                                 now_ms));
    resolution.created.push_back(capsule.tag_id);
  }
  return resolution;
}

ProfileResult<std::vector<GlobalTagRecord>> list_global_tags(const FolderStore& store, bool include_retired) {
  // The records own their strings, so the result stays valid after the lock is released.
  return with_profile_store(
      store, [&](ProfileStore& profile) { return query_global_tags(profile.connection, include_retired); });
}

ProfileResult<GlobalTagRecord> upsert_global_tag(const FolderStore& store, const GlobalTagUpsert& upsert,
                                                 std::uint64_t now_ms) {
  return with_profile_store(
      store, [&](ProfileStore& profile) { return upsert_global_tag_row(profile.connection, upsert, now_ms); });
}

ProfileResult<void> retire_global_tag(const FolderStore& store, const Uuid& tag_id, std::uint64_t now_ms) {
  return with_profile_store(
      store, [&](ProfileStore& profile) { return retire_global_tag_row(profile.connection, tag_id, now_ms); });
}

Result<std::string> serialize_global_tag(const GlobalTagRecord& tag) {
  return json::to_json(GlobalTagForm{tag.tag_id.to_string(), tag.label, tag.icon, tag.color_json,
                                     tag.definition_revision, tag.origin_profile_id.to_string(), tag.lifecycle,
                                     tag.created_at_unix_ms, tag.updated_at_unix_ms});
}

}  // namespace quorex::folder_store
