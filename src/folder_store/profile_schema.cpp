/*
 * Holds the SQL definitions of the profile database and serves them both as one script and
 * statement by statement. On first use the literals are normalised to CR LF and stored once, and
 * both accessors return views into that stored copy. verify_profile_schema builds its reference
 * database from the script, while the migration to version 3 splices single statements into its
 * own. SQLite keeps the body of a CREATE statement as written, so both routes must yield identical
 * characters for a migrated file to match a new one.
 */
#include "folder_store/profile_schema.h"

#include <array>
#include <string>
#include <vector>

namespace quorex::folder_store {

namespace {

// Pairs the name used for lookup with the statement that creates the object. Both views point at
// string literals, so entries own nothing and stay valid for the whole run.
struct SchemaStatement {
  // Must equal the name inside the CREATE statement. Nothing compares the two: a mismatch still
  // builds the full schema, but a lookup by the real name then finds nothing.
  std::string_view object_name;
  // Written without a closing ";" because compiled_schema() and the migration script each append
  // their own. Every character counts, spaces and line breaks included: verification compares
  // stored definitions as text, so even a cosmetic edit makes existing version-3 files differ from
  // the expected schema. A changed definition therefore needs a new schema version and a migration
  // that rebuilds the object.
  std::string_view sql;  // LF line ends here; the compiled text uses CR LF
};

// Statements run in this order, so a table precedes its indexes and triggers; a foreign key may
// name a table created later. Rules comparing OLD with NEW are triggers, since a CHECK sees only
// the new row. Writers must respect some orders too: a folder's current location becomes 'history'
// before another is inserted as 'current', a 'profile-configured' binding exists before its
// presentation, and that presentation is removed before the binding turns structured. Deleting a
// folder cascades to its locations, binding and presentation, but is refused while
// folder_operation_folders still refers to it.
constexpr std::array kStatements = {
    SchemaStatement{"profile_state", R"sql(CREATE TABLE profile_state (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  profile_id TEXT NOT NULL UNIQUE CHECK (
    length(profile_id) = 36
    AND substr(profile_id, 9, 1) = '-' AND substr(profile_id, 14, 1) = '-'
    AND substr(profile_id, 19, 1) = '-' AND substr(profile_id, 24, 1) = '-'
    AND length(replace(profile_id, '-', '')) = 32
    AND replace(profile_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  store_generation TEXT NOT NULL UNIQUE CHECK (
    length(store_generation) = 36
    AND substr(store_generation, 9, 1) = '-' AND substr(store_generation, 14, 1) = '-'
    AND substr(store_generation, 19, 1) = '-' AND substr(store_generation, 24, 1) = '-'
    AND length(replace(store_generation, '-', '')) = 32
    AND replace(store_generation, '-', '') NOT GLOB '*[^0-9a-f]*'),
  schema_version INTEGER NOT NULL CHECK (schema_version > 0),
  profile_epoch INTEGER NOT NULL CHECK (profile_epoch > 0),
  commit_revision INTEGER NOT NULL DEFAULT 0 CHECK (commit_revision >= 0),
  outbox_retention_floor INTEGER NOT NULL DEFAULT 0 CHECK (outbox_retention_floor >= 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (outbox_retention_floor <= commit_revision),
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"profile_state_cannot_be_deleted", R"sql(CREATE TRIGGER profile_state_cannot_be_deleted
BEFORE DELETE ON profile_state
BEGIN
  SELECT RAISE(ABORT, 'profile_state cannot be deleted');
END)sql"},
    SchemaStatement{"profile_id_is_immutable", R"sql(CREATE TRIGGER profile_id_is_immutable
BEFORE UPDATE OF profile_id ON profile_state
WHEN NEW.profile_id IS NOT OLD.profile_id
BEGIN
  SELECT RAISE(ABORT, 'profile ID is immutable');
END)sql"},
    SchemaStatement{"profile_generation_is_immutable", R"sql(CREATE TRIGGER profile_generation_is_immutable
BEFORE UPDATE OF store_generation ON profile_state
WHEN NEW.store_generation IS NOT OLD.store_generation
BEGIN
  SELECT RAISE(ABORT, 'profile store generation is immutable');
END)sql"},
    SchemaStatement{"profile_epoch_never_decreases", R"sql(CREATE TRIGGER profile_epoch_never_decreases
BEFORE UPDATE OF profile_epoch ON profile_state
WHEN NEW.profile_epoch < OLD.profile_epoch
BEGIN
  SELECT RAISE(ABORT, 'profile epoch cannot decrease');
END)sql"},
    SchemaStatement{"profile_schema_version_never_decreases", R"sql(CREATE TRIGGER profile_schema_version_never_decreases
BEFORE UPDATE OF schema_version ON profile_state
WHEN NEW.schema_version < OLD.schema_version
BEGIN
  SELECT RAISE(ABORT, 'profile schema version cannot decrease');
END)sql"},
    SchemaStatement{"profile_revision_never_decreases", R"sql(CREATE TRIGGER profile_revision_never_decreases
BEFORE UPDATE OF commit_revision ON profile_state
WHEN NEW.commit_revision < OLD.commit_revision
BEGIN
  SELECT RAISE(ABORT, 'profile commit revision cannot decrease');
END)sql"},
    SchemaStatement{"folders", R"sql(CREATE TABLE folders (
  folder_id TEXT PRIMARY KEY CHECK (
    length(folder_id) = 36
    AND substr(folder_id, 9, 1) = '-' AND substr(folder_id, 14, 1) = '-'
    AND substr(folder_id, 19, 1) = '-' AND substr(folder_id, 24, 1) = '-'
    AND length(replace(folder_id, '-', '')) = 32
    AND replace(folder_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  lifecycle TEXT NOT NULL CHECK (lifecycle IN ('active', 'retired')),
  developer_hidden INTEGER NOT NULL DEFAULT 0 CHECK (developer_hidden IN (0, 1)),
  entity_revision INTEGER NOT NULL CHECK (entity_revision > 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"folder_locations", R"sql(CREATE TABLE folder_locations (
  location_id TEXT PRIMARY KEY CHECK (
    length(location_id) = 36
    AND substr(location_id, 9, 1) = '-' AND substr(location_id, 14, 1) = '-'
    AND substr(location_id, 19, 1) = '-' AND substr(location_id, 24, 1) = '-'
    AND length(replace(location_id, '-', '')) = 32
    AND replace(location_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  folder_id TEXT NOT NULL REFERENCES folders (folder_id) ON DELETE CASCADE,
  normalized_path TEXT NOT NULL CHECK (length(normalized_path) > 0),
  display_path TEXT NOT NULL CHECK (length(display_path) > 0),
  volume_id TEXT,
  platform_file_id TEXT,
  location_state TEXT NOT NULL CHECK (location_state IN ('current', 'history')),
  availability TEXT NOT NULL CHECK (availability IN ('available', 'unavailable')),
  first_observed_at_unix_ms INTEGER NOT NULL CHECK (first_observed_at_unix_ms >= 0),
  last_observed_at_unix_ms INTEGER NOT NULL,
  CHECK (last_observed_at_unix_ms >= first_observed_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"folder_locations_one_current_per_folder", R"sql(CREATE UNIQUE INDEX folder_locations_one_current_per_folder
ON folder_locations (folder_id)
WHERE location_state = 'current')sql"},
    SchemaStatement{"folder_locations_unique_live_normalized_path", R"sql(CREATE UNIQUE INDEX folder_locations_unique_live_normalized_path
ON folder_locations (normalized_path)
WHERE location_state = 'current')sql"},
    SchemaStatement{"folder_locations_unique_live_platform_identity", R"sql(CREATE UNIQUE INDEX folder_locations_unique_live_platform_identity
ON folder_locations (volume_id, platform_file_id)
WHERE location_state = 'current' AND volume_id IS NOT NULL AND platform_file_id IS NOT NULL)sql"},
    SchemaStatement{"folder_locations_folder_history", R"sql(CREATE INDEX folder_locations_folder_history
ON folder_locations (folder_id, location_state, last_observed_at_unix_ms DESC))sql"},
    SchemaStatement{"folder_locations_live_platform_evidence", R"sql(CREATE INDEX folder_locations_live_platform_evidence
ON folder_locations (volume_id, platform_file_id)
WHERE location_state = 'current')sql"},
    SchemaStatement{"folder_operations", R"sql(CREATE TABLE folder_operations (
  operation_id TEXT PRIMARY KEY CHECK (
    length(operation_id) = 36
    AND substr(operation_id, 9, 1) = '-' AND substr(operation_id, 14, 1) = '-'
    AND substr(operation_id, 19, 1) = '-' AND substr(operation_id, 24, 1) = '-'
    AND length(replace(operation_id, '-', '')) = 32
    AND replace(operation_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  kind TEXT NOT NULL CHECK (length(kind) > 0),
  phase TEXT NOT NULL CHECK (length(phase) > 0),
  payload_json TEXT NOT NULL CHECK (json_valid(payload_json) AND json_type(payload_json) = 'object'),
  checkpoint_json TEXT CHECK (
    checkpoint_json IS NULL
    OR (json_valid(checkpoint_json) AND json_type(checkpoint_json) = 'object')),
  terminal_state TEXT CHECK (terminal_state IS NULL OR length(terminal_state) > 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"folder_operations_incomplete", R"sql(CREATE INDEX folder_operations_incomplete
ON folder_operations (updated_at_unix_ms)
WHERE terminal_state IS NULL)sql"},
    SchemaStatement{"folder_operation_folders", R"sql(CREATE TABLE folder_operation_folders (
  operation_id TEXT NOT NULL REFERENCES folder_operations (operation_id) ON DELETE CASCADE,
  folder_id TEXT NOT NULL REFERENCES folders (folder_id) ON DELETE RESTRICT,
  PRIMARY KEY (operation_id, folder_id)
) STRICT, WITHOUT ROWID)sql"},
    SchemaStatement{"folder_operation_folders_by_folder", R"sql(CREATE INDEX folder_operation_folders_by_folder
ON folder_operation_folders (folder_id, operation_id))sql"},
    SchemaStatement{"folder_bindings", R"sql(CREATE TABLE folder_bindings (
  folder_id TEXT PRIMARY KEY REFERENCES folders (folder_id) ON DELETE CASCADE,
  authority_kind TEXT NOT NULL CHECK (
    authority_kind IN ('profile-configured', 'structured-local', 'structured-portable')),
  bundle_locator TEXT,
  bundle_generation TEXT,
  transition_operation_id TEXT REFERENCES folder_operations (operation_id) ON DELETE RESTRICT,
  CHECK (
    (authority_kind = 'profile-configured'
      AND bundle_locator IS NULL AND bundle_generation IS NULL)
    OR (authority_kind IN ('structured-local', 'structured-portable')
      AND bundle_locator IS NOT NULL AND length(bundle_locator) > 0
      AND bundle_generation IS NOT NULL AND length(bundle_generation) > 0))
) STRICT)sql"},
    SchemaStatement{"folder_presentations", R"sql(CREATE TABLE folder_presentations (
  folder_id TEXT PRIMARY KEY REFERENCES folders (folder_id) ON DELETE CASCADE,
  presentation_revision INTEGER NOT NULL CHECK (presentation_revision > 0),
  format_version INTEGER NOT NULL CHECK (format_version > 0),
  presentation_json TEXT NOT NULL CHECK (
    json_valid(presentation_json) AND json_type(presentation_json) = 'object'),
  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= 0)
) STRICT)sql"},
    SchemaStatement{"folder_presentations_require_profile_authority_insert",
                    R"sql(CREATE TRIGGER folder_presentations_require_profile_authority_insert
BEFORE INSERT ON folder_presentations
WHEN NOT EXISTS (
  SELECT 1 FROM folder_bindings
  WHERE folder_id = NEW.folder_id AND authority_kind = 'profile-configured')
BEGIN
  SELECT RAISE(ABORT, 'profile presentation requires profile-configured authority');
END)sql"},
    SchemaStatement{"folder_presentations_require_profile_authority_update",
                    R"sql(CREATE TRIGGER folder_presentations_require_profile_authority_update
BEFORE UPDATE ON folder_presentations
WHEN NOT EXISTS (
  SELECT 1 FROM folder_bindings
  WHERE folder_id = NEW.folder_id AND authority_kind = 'profile-configured')
BEGIN
  SELECT RAISE(ABORT, 'profile presentation requires profile-configured authority');
END)sql"},
    SchemaStatement{"structured_binding_cannot_retain_profile_presentation",
                    R"sql(CREATE TRIGGER structured_binding_cannot_retain_profile_presentation
BEFORE UPDATE OF authority_kind ON folder_bindings
WHEN NEW.authority_kind <> 'profile-configured'
  AND EXISTS (
    SELECT 1 FROM folder_presentations
    WHERE folder_id IN (OLD.folder_id, NEW.folder_id))
BEGIN
  SELECT RAISE(ABORT, 'structured authority cannot retain profile presentation');
END)sql"},
    SchemaStatement{"profile_change_sets", R"sql(CREATE TABLE profile_change_sets (
  commit_revision INTEGER PRIMARY KEY CHECK (commit_revision > 0),
  format_version INTEGER NOT NULL CHECK (format_version > 0),
  operation_id TEXT REFERENCES folder_operations (operation_id) ON DELETE RESTRICT,
  affected_json TEXT NOT NULL CHECK (json_valid(affected_json) AND json_type(affected_json) = 'array'),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0)
) STRICT)sql"},
    SchemaStatement{"profile_change_sets_by_operation", R"sql(CREATE INDEX profile_change_sets_by_operation
ON profile_change_sets (operation_id)
WHERE operation_id IS NOT NULL)sql"},
    SchemaStatement{"global_tags", R"sql(CREATE TABLE global_tags (
  tag_id TEXT PRIMARY KEY CHECK (
    length(tag_id) = 36
    AND substr(tag_id, 9, 1) = '-' AND substr(tag_id, 14, 1) = '-'
    AND substr(tag_id, 19, 1) = '-' AND substr(tag_id, 24, 1) = '-'
    AND length(replace(tag_id, '-', '')) = 32
    AND replace(tag_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  label TEXT NOT NULL CHECK (length(label) > 0),
  icon TEXT CHECK (icon IS NULL OR length(icon) > 0),
  color_json TEXT CHECK (color_json IS NULL OR (json_valid(color_json) AND json_type(color_json) = 'object')),
  definition_revision INTEGER NOT NULL CHECK (definition_revision > 0),
  origin_profile_id TEXT NOT NULL CHECK (
    length(origin_profile_id) = 36
    AND substr(origin_profile_id, 9, 1) = '-' AND substr(origin_profile_id, 14, 1) = '-'
    AND substr(origin_profile_id, 19, 1) = '-' AND substr(origin_profile_id, 24, 1) = '-'
    AND length(replace(origin_profile_id, '-', '')) = 32
    AND replace(origin_profile_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  lifecycle TEXT NOT NULL CHECK (lifecycle IN ('active', 'retired')),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"global_tags_active_label", R"sql(CREATE INDEX global_tags_active_label
ON global_tags (label)
WHERE lifecycle = 'active')sql"},
    SchemaStatement{"global_property_slots", R"sql(CREATE TABLE global_property_slots (
  slot TEXT PRIMARY KEY CHECK (slot IN ('tags', 'rating', 'calendar')),
  presentation_json TEXT CHECK (
    presentation_json IS NULL
    OR (json_valid(presentation_json) AND json_type(presentation_json) = 'object')),
  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= 0)
) STRICT)sql"},
    SchemaStatement{"network_bookmarks", R"sql(CREATE TABLE network_bookmarks (
  id TEXT PRIMARY KEY CHECK (length(id) > 0),
  host TEXT NOT NULL CHECK (length(host) > 0),
  share TEXT NOT NULL CHECK (length(share) > 0),
  port INTEGER CHECK (port IS NULL OR port BETWEEN 1 AND 65535),
  label TEXT NOT NULL CHECK (length(label) > 0),
  canonical_url TEXT NOT NULL UNIQUE CHECK (length(canonical_url) > 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT)sql"},
    SchemaStatement{"network_bookmarks_by_label", R"sql(CREATE INDEX network_bookmarks_by_label
ON network_bookmarks (label))sql"},
};

// Source files may reach a checkout with either line end; the text is always CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  // Leaves room for one added CR per 16 characters: a 320-character text reserves 340, enough for
  // 20 line ends. This is only a hint, as the string grows by itself when lines are shorter.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // Dropping every CR first and adding one back before each LF makes both inputs converge:
    // "a\nb" and "a\r\nb" each become "a\r\nb". Without the skip, the second would come out as
    // "a\r\r\nb". A CR that stands alone is lost.
    if (c == '\r') continue;
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The normalised schema in its two forms. It owns the characters that the public functions return
// views of, so it must not be modified or destroyed while those views are in use.
struct CompiledSchema {
  std::string text;
  // Object name and CR LF text without the ";", in the order of kStatements. The name still views
  // the literal, while the text is an owned string because normalising may change it.
  std::vector<std::pair<std::string_view, std::string>> statements;
};

const CompiledSchema& compiled_schema() {
  // The static is initialised by the first caller, and C++ makes concurrent callers wait until
  // that is done. Later calls return the same object, which is what keeps earlier views valid.
  // Views of the texts must not be taken inside the loop and kept, since growth of the vector can
  // move short strings.
  static const CompiledSchema schema = [] {
    CompiledSchema built;
    for (const SchemaStatement& statement : kStatements) {
      built.statements.emplace_back(statement.object_name, with_crlf(statement.sql));
      // Appends the string just stored rather than converting again, so the script and the single
      // statements cannot drift apart.
      built.text += built.statements.back().second;
      built.text += ";\r\n\r\n";
    }
    // Each pass appends five characters, ";" and two line ends, to leave a blank line between
    // statements. Removing two leaves ";\r\n" at the end. The subtraction relies on kStatements
    // having at least one entry, because an unsigned size of 0 minus 2 would wrap to a huge
    // length.
    built.text.resize(built.text.size() - 2);  // one line end after the last statement
    return built;
  }();
  return schema;
}

}  // namespace

// The view stays valid after the call because it refers to the static schema. Running the script
// needs a database without these objects, since no statement says IF NOT EXISTS.
std::string_view profile_schema_sql() { return compiled_schema().text; }

// Names are matched exactly, including case, although SQLite itself ignores case in object names.
// The linear scan covers a few dozen entries and has no index to keep in step with the list.
std::string_view profile_schema_statement(std::string_view object_name) {
  // Binding by reference matters: sql is an owned std::string that converts to a view on return.
  // Binding a copy would leave the caller with a view of a string destroyed at the end of the
  // iteration.
  for (const auto& [name, sql] : compiled_schema().statements) {
    if (name == object_name) return sql;
  }
  // An empty view converts to an empty std::string without trouble, so a misspelled name raises no
  // error here. In the migration script it would leave just a bare ";" where the definition
  // belongs, so callers should pass names that are in the list.
  return {};
}

}  // namespace quorex::folder_store
