/*
 * Decides whether an open database is a sound profile store of the current version and reads its
 * state row. The checks run from the file's general integrity to its identity, version, schema and
 * finally its content, and the first failure ends them. Nothing is repaired or migrated here.
 */
#include <fmt/format.h>

#include "folder_store/profile_database.h"
#include "folder_store/profile_schema.h"

namespace quorex::folder_store {

namespace {

ProfileResult<void> check_foreign_keys(sqlite::Database& db) {
  auto statement = QX_TRY(with_context(db.prepare("PRAGMA foreign_key_check"), "failed to check profile foreign keys"));
  if (!QX_TRY(with_context(statement.step(), "failed to check profile foreign keys"))) return {};
  // A table WITHOUT ROWID reports NULL as its row id; that read failure is reported as such.
  auto [table, row] = QX_TRY(
      with_context(statement.read_row<std::string, std::int64_t>(), "failed to check profile foreign keys"));
  return tl::unexpected(ProfileStoreError::invalid(fmt::format("foreign-key violation in {} row {}", table, row)));
}

ProfileResult<Uuid> parse_state_uuid(const std::string& text, const char* label) {
  auto parsed = parse_uuid(text);
  if (!parsed) return tl::unexpected(ProfileStoreError::invalid(fmt::format("malformed {}: {}", label, parsed.error())));
  return *parsed;
}

}  // namespace

// Enforcement is a setting of the connection, so the caller must switch it on before calling. The
// version is tested before the schema so that a version-2 file is told it needs migration instead
// of failing as a schema difference.
ProfileResult<ProfileState> verify_profile_store(sqlite::Database& db) {
  std::string integrity = QX_TRY(with_context(db.quick_check(), "failed to check profile store integrity"));
  if (integrity != "ok") {
    return tl::unexpected(ProfileStoreError::invalid(fmt::format("SQLite quick_check reported {}", integrity)));
  }
  QX_TRY_VOID(check_foreign_keys(db));
  if (!QX_TRY(with_context(db.foreign_keys(), "failed to read foreign-key policy"))) {
    return tl::unexpected(ProfileStoreError::invalid("foreign-key enforcement is disabled"));
  }
  std::int32_t application_id = QX_TRY(with_context(db.application_id(), "failed to read profile application ID"));
  if (application_id != kProfileApplicationId) {
    return tl::unexpected(
        ProfileStoreError::invalid(fmt::format("unexpected SQLite application ID {}", application_id)));
  }
  std::int32_t version = QX_TRY(with_context(db.user_version(), "failed to read profile schema version"));
  if (version == kMigratableProfileSchemaVersion) {
    return tl::unexpected(
        ProfileStoreError::invalid(fmt::format("profile schema version {} requires read-write migration", version)));
  }
  if (version != kProfileSchemaVersion) {
    return tl::unexpected(
        ProfileStoreError::invalid(fmt::format("schema version {} is not supported by this build", version)));
  }
  QX_TRY_VOID(verify_profile_schema(db));
  ProfileState state = QX_TRY(load_profile_state(db));
  // The version is stored twice, in the SQLite header and in profile_state. The migration updates
  // both in one transaction, so a disagreement means that something else changed one of them.
  if (state.schema_version != kProfileSchemaVersion) {
    return tl::unexpected(ProfileStoreError::invalid(fmt::format(
        "profile state version {} disagrees with schema version {}", state.schema_version, kProfileSchemaVersion)));
  }
  return state;
}

// Runs the compiled-in script in a scratch in-memory database and compares both object listings,
// so extra, missing and altered objects all count as differences.
ProfileResult<void> verify_profile_schema(sqlite::Database& db) {
  auto expected_db = QX_TRY(with_context(sqlite::Database::open_in_memory(), "failed to construct schema verifier"));
  QX_TRY_VOID(with_context(expected_db.execute(profile_schema_sql()), "failed to construct expected schema"));
  auto actual = QX_TRY(list_profile_schema_objects(db));
  auto expected = QX_TRY(list_profile_schema_objects(expected_db));
  if (actual != expected) {
    return tl::unexpected(ProfileStoreError::invalid("schema objects differ from the current profile snapshot"));
  }
  return {};
}

ProfileResult<std::vector<ProfileSchemaObject>> list_profile_schema_objects(sqlite::Database& db) {
  // Sorting by type and name makes the listing independent of creation order, which differs
  // between a migrated file and a new one. The filter skips SQLite's internal objects, such as the
  // automatic indexes behind UNIQUE constraints.
  auto statement = QX_TRY(with_context(
      db.prepare("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"),
      "failed to inspect profile schema"));
  std::vector<ProfileSchemaObject> objects;
  while (QX_TRY(with_context(statement.step(), "failed to query profile schema"))) {
    auto [type, name, sql] = QX_TRY(with_context(statement.read_row<std::string, std::string, std::optional<std::string>>(),
                                                 "failed to decode profile schema"));
    objects.push_back(ProfileSchemaObject{std::move(type), std::move(name), std::move(sql)});
  }
  return objects;
}

ProfileResult<ProfileState> load_profile_state(sqlite::Database& db) {
  auto row = db.query_row<std::string, std::string, std::int32_t, std::int32_t, std::int64_t, std::int64_t>(
      "SELECT profile_id, store_generation, profile_epoch, schema_version, commit_revision, outbox_retention_floor"
      " FROM profile_state WHERE singleton = 1");
  // Tested before with_context, which would otherwise report the missing row as a plain SQLite
  // failure.
  if (!row && row.error().is_no_rows()) {
    return tl::unexpected(ProfileStoreError::invalid("missing profile_state singleton"));
  }
  // The names must follow the SELECT's column order. Epoch and schema version are both 32-bit
  // integers, so swapping them would still compile.
  auto [profile_id, generation, epoch, schema_version, revision, floor] =
      QX_TRY(with_context(std::move(row), "failed to read profile state"));
  Uuid parsed_profile_id = QX_TRY(parse_state_uuid(profile_id, "profile ID"));
  Uuid parsed_generation = QX_TRY(parse_state_uuid(generation, "profile store generation"));
  return ProfileState{
      .profile_id = parsed_profile_id,
      .store_generation = parsed_generation,
      .profile_epoch = epoch,
      .schema_version = schema_version,
      .commit_revision = revision,
      .outbox_retention_floor = floor,
  };
}

}  // namespace quorex::folder_store
