/*
 * Holds the SQL text that creates metadata.db and hands it out with CR LF line ends, whichever
 * line ends the source was compiled with. The raw text passes through with_crlf on the first call
 * of bundle_schema_sql, and later calls return a view of the same stored string. The schema
 * verification runs that text in an in-memory database and compares the resulting objects with
 * those of an opened bundle, so the text decides which bundles are accepted. It creates tables,
 * indexes and triggers but inserts no rows: the workspace_state and presentation_coordination
 * singletons must be added separately before the state check can pass.
 */
#include "folder_store/structured/bundle_schema.h"

#include <string>

namespace quorex::folder_store::structured {

namespace {

// The bundle format. Written here with LF line ends; the compiled text uses CR LF. Never
// reformat or edit this text: any changed character makes every existing bundle fail its
// schema verification.
// clang-format off
constexpr std::string_view kSchema = R"sql(CREATE TABLE workspace_state (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  folder_id TEXT NOT NULL UNIQUE CHECK (
    length(folder_id) = 36
    AND substr(folder_id, 9, 1) = '-' AND substr(folder_id, 14, 1) = '-'
    AND substr(folder_id, 19, 1) = '-' AND substr(folder_id, 24, 1) = '-'
    AND length(replace(folder_id, '-', '')) = 32
    AND replace(folder_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  store_generation TEXT NOT NULL UNIQUE CHECK (
    length(store_generation) = 36
    AND substr(store_generation, 9, 1) = '-' AND substr(store_generation, 14, 1) = '-'
    AND substr(store_generation, 19, 1) = '-' AND substr(store_generation, 24, 1) = '-'
    AND length(replace(store_generation, '-', '')) = 32
    AND replace(store_generation, '-', '') NOT GLOB '*[^0-9a-f]*'),
  schema_version INTEGER NOT NULL CHECK (schema_version > 0),
  commit_revision INTEGER NOT NULL DEFAULT 0 CHECK (commit_revision >= 0),
  outbox_retention_floor INTEGER NOT NULL DEFAULT 0 CHECK (outbox_retention_floor >= 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (outbox_retention_floor <= commit_revision),
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT;

CREATE TRIGGER workspace_state_cannot_be_deleted
BEFORE DELETE ON workspace_state
BEGIN
  SELECT RAISE(ABORT, 'workspace_state cannot be deleted');
END;

CREATE TRIGGER workspace_folder_id_is_immutable
BEFORE UPDATE OF folder_id ON workspace_state
WHEN NEW.folder_id IS NOT OLD.folder_id
BEGIN
  SELECT RAISE(ABORT, 'Folder ID is immutable');
END;

CREATE TRIGGER workspace_generation_is_immutable
BEFORE UPDATE OF store_generation ON workspace_state
WHEN NEW.store_generation IS NOT OLD.store_generation
BEGIN
  SELECT RAISE(ABORT, 'workspace store generation is immutable');
END;

CREATE TRIGGER workspace_schema_version_never_decreases
BEFORE UPDATE OF schema_version ON workspace_state
WHEN NEW.schema_version < OLD.schema_version
BEGIN
  SELECT RAISE(ABORT, 'workspace schema version cannot decrease');
END;

CREATE TRIGGER workspace_revision_never_decreases
BEFORE UPDATE OF commit_revision ON workspace_state
WHEN NEW.commit_revision < OLD.commit_revision
BEGIN
  SELECT RAISE(ABORT, 'workspace commit revision cannot decrease');
END;

CREATE TABLE workspace_operations (
  operation_id TEXT PRIMARY KEY CHECK (
    length(operation_id) = 36
    AND substr(operation_id, 9, 1) = '-' AND substr(operation_id, 14, 1) = '-'
    AND substr(operation_id, 19, 1) = '-' AND substr(operation_id, 24, 1) = '-'
    AND length(replace(operation_id, '-', '')) = 32
    AND replace(operation_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  kind TEXT NOT NULL CHECK (kind <> ''),
  phase TEXT NOT NULL CHECK (phase <> ''),
  payload_json TEXT NOT NULL CHECK (json_valid(payload_json) AND json_type(payload_json) = 'object'),
  checkpoint_json TEXT CHECK (
    checkpoint_json IS NULL
    OR (json_valid(checkpoint_json) AND json_type(checkpoint_json) = 'object')),
  terminal_state TEXT CHECK (terminal_state IS NULL OR terminal_state <> ''),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT;

CREATE INDEX workspace_operations_incomplete
ON workspace_operations (kind, updated_at_unix_ms)
WHERE terminal_state IS NULL;

CREATE TABLE presentation_write_checkpoints (
  operation_id TEXT PRIMARY KEY REFERENCES workspace_operations (operation_id) ON DELETE CASCADE,
  expected_hash TEXT CHECK (expected_hash IS NULL OR expected_hash <> ''),
  target_hash TEXT NOT NULL CHECK (target_hash <> ''),
  target_presentation_revision INTEGER NOT NULL CHECK (target_presentation_revision > 0),
  staged_file_name TEXT NOT NULL CHECK (
    staged_file_name <> ''
    AND staged_file_name NOT IN ('.', '..')
    AND instr(staged_file_name, '/') = 0
    AND instr(staged_file_name, '\') = 0),
  diagnostic TEXT
) STRICT;

CREATE TRIGGER presentation_checkpoint_requires_matching_operation
BEFORE INSERT ON presentation_write_checkpoints
WHEN NOT EXISTS (
  SELECT 1 FROM workspace_operations
  WHERE operation_id = NEW.operation_id AND kind = 'presentation-write')
BEGIN
  SELECT RAISE(ABORT, 'presentation checkpoint requires a presentation-write operation');
END;

CREATE TABLE presentation_coordination (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  observed_hash TEXT CHECK (observed_hash IS NULL OR observed_hash <> ''),
  presentation_revision INTEGER NOT NULL DEFAULT 0 CHECK (presentation_revision >= 0),
  pending_operation_id TEXT UNIQUE REFERENCES workspace_operations (operation_id) ON DELETE RESTRICT,
  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= 0),
  CHECK (observed_hash IS NOT NULL OR presentation_revision = 0)
) STRICT;

CREATE TRIGGER presentation_coordination_cannot_be_deleted
BEFORE DELETE ON presentation_coordination
BEGIN
  SELECT RAISE(ABORT, 'presentation_coordination cannot be deleted');
END;

CREATE TABLE workspace_change_sets (
  commit_revision INTEGER PRIMARY KEY CHECK (commit_revision > 0),
  format_version INTEGER NOT NULL CHECK (format_version > 0),
  operation_id TEXT REFERENCES workspace_operations (operation_id) ON DELETE RESTRICT,
  affected_json TEXT NOT NULL CHECK (json_valid(affected_json) AND json_type(affected_json) = 'array'),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0)
) STRICT;

CREATE INDEX workspace_change_sets_by_operation
ON workspace_change_sets (operation_id)
WHERE operation_id IS NOT NULL;

CREATE TABLE members (
  member_id TEXT PRIMARY KEY CHECK (
    length(member_id) = 36
    AND substr(member_id, 9, 1) = '-' AND substr(member_id, 14, 1) = '-'
    AND substr(member_id, 19, 1) = '-' AND substr(member_id, 24, 1) = '-'
    AND length(replace(member_id, '-', '')) = 32
    AND replace(member_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  relative_path TEXT NOT NULL CHECK (
    relative_path <> ''
    AND substr(relative_path, 1, 1) <> '/'
    AND instr(relative_path, '\') = 0
    AND relative_path NOT IN ('.', '..')
    AND substr(relative_path, 1, 3) <> '../'
    AND instr(relative_path, '/../') = 0
    AND substr(relative_path, -3) <> '/..'),
  basename TEXT NOT NULL CHECK (
    basename <> ''
    AND instr(basename, '/') = 0
    AND instr(basename, '\') = 0
    AND basename NOT IN ('.', '..')),
  member_kind TEXT NOT NULL CHECK (member_kind IN ('file', 'directory')),
  lifecycle TEXT NOT NULL CHECK (lifecycle IN ('active', 'missing', 'departed', 'deleted')),
  entity_revision INTEGER NOT NULL CHECK (entity_revision > 0),
  catalog_revision INTEGER NOT NULL CHECK (catalog_revision >= 0),
  observed_size INTEGER CHECK (observed_size IS NULL OR observed_size >= 0),
  observed_mtime_unix_ms INTEGER CHECK (observed_mtime_unix_ms IS NULL OR observed_mtime_unix_ms >= 0),
  observed_ctime_unix_ms INTEGER CHECK (observed_ctime_unix_ms IS NULL OR observed_ctime_unix_ms >= 0),
  platform_identity TEXT CHECK (platform_identity IS NULL OR platform_identity <> ''),
  content_fingerprint TEXT CHECK (content_fingerprint IS NULL OR content_fingerprint <> ''),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT;

CREATE UNIQUE INDEX members_active_relative_path
ON members (relative_path)
WHERE lifecycle = 'active';

CREATE INDEX members_by_lifecycle_basename
ON members (lifecycle, basename, member_id);

CREATE INDEX members_live_platform_identity
ON members (platform_identity)
WHERE lifecycle = 'active' AND platform_identity IS NOT NULL;

CREATE TABLE member_location_history (
  history_id TEXT PRIMARY KEY CHECK (
    length(history_id) = 36
    AND substr(history_id, 9, 1) = '-' AND substr(history_id, 14, 1) = '-'
    AND substr(history_id, 19, 1) = '-' AND substr(history_id, 24, 1) = '-'
    AND length(replace(history_id, '-', '')) = 32
    AND replace(history_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  member_id TEXT NOT NULL REFERENCES members (member_id) ON DELETE CASCADE,
  relative_path TEXT NOT NULL CHECK (relative_path <> ''),
  platform_identity TEXT CHECK (platform_identity IS NULL OR platform_identity <> ''),
  observed_from_unix_ms INTEGER NOT NULL CHECK (observed_from_unix_ms >= 0),
  observed_until_unix_ms INTEGER NOT NULL,
  reason TEXT NOT NULL CHECK (reason <> ''),
  CHECK (observed_until_unix_ms >= observed_from_unix_ms)
) STRICT;

CREATE INDEX member_location_history_by_member_time
ON member_location_history (member_id, observed_until_unix_ms DESC);

CREATE TABLE properties (
  property_id TEXT PRIMARY KEY CHECK (
    length(property_id) = 36
    AND substr(property_id, 9, 1) = '-' AND substr(property_id, 14, 1) = '-'
    AND substr(property_id, 19, 1) = '-' AND substr(property_id, 24, 1) = '-'
    AND length(replace(property_id, '-', '')) = 32
    AND replace(property_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  name TEXT NOT NULL CHECK (name <> ''),
  display_name TEXT NOT NULL CHECK (display_name <> ''),
  property_kind TEXT NOT NULL CHECK (property_kind IN (
    'text', 'select', 'multi-select', 'tags', 'status', 'rating', 'url', 'date',
    'calendar', 'time', 'number', 'boolean', 'relation', 'rollup', 'formula')),
  definition_json TEXT CHECK (
    definition_json IS NULL
    OR (json_valid(definition_json) AND json_type(definition_json) = 'object')),
  icon TEXT CHECK (icon IS NULL OR icon <> ''),
  display_order INTEGER NOT NULL CHECK (display_order >= 0),
  definition_revision INTEGER NOT NULL CHECK (definition_revision > 0),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT;

CREATE UNIQUE INDEX properties_unique_name
ON properties (name);

CREATE UNIQUE INDEX properties_single_calendar
ON properties (property_kind)
WHERE property_kind = 'calendar';

CREATE INDEX properties_by_order
ON properties (display_order, property_id);

CREATE TABLE property_options (
  option_id TEXT PRIMARY KEY CHECK (
    length(option_id) = 36
    AND substr(option_id, 9, 1) = '-' AND substr(option_id, 14, 1) = '-'
    AND substr(option_id, 19, 1) = '-' AND substr(option_id, 24, 1) = '-'
    AND length(replace(option_id, '-', '')) = 32
    AND replace(option_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  property_id TEXT NOT NULL REFERENCES properties (property_id) ON DELETE CASCADE,
  label TEXT NOT NULL CHECK (label <> ''),
  presentation_json TEXT CHECK (
    presentation_json IS NULL
    OR (json_valid(presentation_json) AND json_type(presentation_json) = 'object')),
  display_order INTEGER NOT NULL CHECK (display_order >= 0),
  option_revision INTEGER NOT NULL CHECK (option_revision > 0)
) STRICT;

CREATE INDEX property_options_by_property_order
ON property_options (property_id, display_order, option_id);

CREATE TABLE member_scalar_values (
  member_id TEXT NOT NULL REFERENCES members (member_id) ON DELETE CASCADE,
  property_id TEXT REFERENCES properties (property_id) ON DELETE CASCADE,
  global_slot TEXT CHECK (global_slot IS NULL OR global_slot IN ('tags', 'rating', 'calendar')),
  value_kind TEXT NOT NULL CHECK (value_kind IN (
    'text', 'integer', 'real', 'boolean', 'unix-ms', 'unix-ms-range')),
  text_value TEXT,
  integer_value INTEGER,
  real_value REAL,
  boolean_value INTEGER CHECK (boolean_value IS NULL OR boolean_value IN (0, 1)),
  unix_ms_value INTEGER,
  unix_ms_end_value INTEGER,
  include_time INTEGER CHECK (include_time IS NULL OR include_time IN (0, 1)),
  value_revision INTEGER NOT NULL CHECK (value_revision > 0),
  CHECK ((property_id IS NULL) <> (global_slot IS NULL)),
  CHECK (
    (value_kind = 'text' AND text_value IS NOT NULL
      AND integer_value IS NULL AND real_value IS NULL AND boolean_value IS NULL
      AND unix_ms_value IS NULL AND unix_ms_end_value IS NULL AND include_time IS NULL)
    OR (value_kind = 'integer' AND integer_value IS NOT NULL
      AND text_value IS NULL AND real_value IS NULL AND boolean_value IS NULL
      AND unix_ms_value IS NULL AND unix_ms_end_value IS NULL AND include_time IS NULL)
    OR (value_kind = 'real' AND real_value IS NOT NULL
      AND text_value IS NULL AND integer_value IS NULL AND boolean_value IS NULL
      AND unix_ms_value IS NULL AND unix_ms_end_value IS NULL AND include_time IS NULL)
    OR (value_kind = 'boolean' AND boolean_value IS NOT NULL
      AND text_value IS NULL AND integer_value IS NULL AND real_value IS NULL
      AND unix_ms_value IS NULL AND unix_ms_end_value IS NULL AND include_time IS NULL)
    OR (value_kind = 'unix-ms' AND unix_ms_value IS NOT NULL AND include_time IS NOT NULL
      AND text_value IS NULL AND integer_value IS NULL AND real_value IS NULL
      AND boolean_value IS NULL AND unix_ms_end_value IS NULL)
    OR (value_kind = 'unix-ms-range' AND unix_ms_value IS NOT NULL AND include_time IS NOT NULL
      AND text_value IS NULL AND integer_value IS NULL AND real_value IS NULL
      AND boolean_value IS NULL
      AND (unix_ms_end_value IS NULL OR unix_ms_end_value >= unix_ms_value)))
) STRICT;

CREATE UNIQUE INDEX member_scalar_values_local_cell
ON member_scalar_values (member_id, property_id)
WHERE property_id IS NOT NULL;

CREATE UNIQUE INDEX member_scalar_values_global_cell
ON member_scalar_values (member_id, global_slot)
WHERE global_slot IS NOT NULL;

CREATE INDEX member_scalar_values_local_text
ON member_scalar_values (property_id, text_value, member_id)
WHERE property_id IS NOT NULL AND value_kind = 'text';

CREATE INDEX member_scalar_values_local_integer
ON member_scalar_values (property_id, integer_value, member_id)
WHERE property_id IS NOT NULL AND value_kind = 'integer';

CREATE INDEX member_scalar_values_local_real
ON member_scalar_values (property_id, real_value, member_id)
WHERE property_id IS NOT NULL AND value_kind = 'real';

CREATE INDEX member_scalar_values_local_boolean
ON member_scalar_values (property_id, boolean_value, member_id)
WHERE property_id IS NOT NULL AND value_kind = 'boolean';

CREATE INDEX member_scalar_values_local_unix_ms
ON member_scalar_values (property_id, unix_ms_value, member_id)
WHERE property_id IS NOT NULL AND value_kind IN ('unix-ms', 'unix-ms-range');

CREATE TABLE member_option_values (
  member_id TEXT NOT NULL REFERENCES members (member_id) ON DELETE CASCADE,
  property_id TEXT REFERENCES properties (property_id) ON DELETE CASCADE,
  global_slot TEXT CHECK (global_slot IS NULL OR global_slot = 'tags'),
  option_id TEXT REFERENCES property_options (option_id) ON DELETE CASCADE,
  tag_id TEXT CHECK (
    tag_id IS NULL
    OR (length(tag_id) = 36
      AND substr(tag_id, 9, 1) = '-' AND substr(tag_id, 14, 1) = '-'
      AND substr(tag_id, 19, 1) = '-' AND substr(tag_id, 24, 1) = '-'
      AND length(replace(tag_id, '-', '')) = 32
      AND replace(tag_id, '-', '') NOT GLOB '*[^0-9a-f]*')),
  CHECK (
    (property_id IS NOT NULL AND option_id IS NOT NULL AND global_slot IS NULL AND tag_id IS NULL)
    OR (property_id IS NULL AND global_slot = 'tags' AND tag_id IS NOT NULL AND option_id IS NULL))
) STRICT;

CREATE UNIQUE INDEX member_option_values_local_assignment
ON member_option_values (member_id, property_id, option_id)
WHERE property_id IS NOT NULL;

CREATE UNIQUE INDEX member_option_values_global_assignment
ON member_option_values (member_id, tag_id)
WHERE global_slot = 'tags';

CREATE INDEX member_option_values_by_option
ON member_option_values (option_id, member_id)
WHERE option_id IS NOT NULL;

CREATE INDEX member_option_values_by_tag
ON member_option_values (tag_id, member_id)
WHERE tag_id IS NOT NULL;

CREATE TABLE relations (
  source_member_id TEXT NOT NULL REFERENCES members (member_id) ON DELETE CASCADE,
  source_property_id TEXT NOT NULL REFERENCES properties (property_id) ON DELETE CASCADE,
  target_folder_id TEXT NOT NULL CHECK (
    length(target_folder_id) = 36
    AND substr(target_folder_id, 9, 1) = '-' AND substr(target_folder_id, 14, 1) = '-'
    AND substr(target_folder_id, 19, 1) = '-' AND substr(target_folder_id, 24, 1) = '-'
    AND length(replace(target_folder_id, '-', '')) = 32
    AND replace(target_folder_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  target_member_id TEXT NOT NULL CHECK (
    length(target_member_id) = 36
    AND substr(target_member_id, 9, 1) = '-' AND substr(target_member_id, 14, 1) = '-'
    AND substr(target_member_id, 19, 1) = '-' AND substr(target_member_id, 24, 1) = '-'
    AND length(replace(target_member_id, '-', '')) = 32
    AND replace(target_member_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  display_snapshot_json TEXT NOT NULL CHECK (
    json_valid(display_snapshot_json) AND json_type(display_snapshot_json) = 'object'),
  pair_id TEXT CHECK (
    pair_id IS NULL
    OR (length(pair_id) = 36
      AND substr(pair_id, 9, 1) = '-' AND substr(pair_id, 14, 1) = '-'
      AND substr(pair_id, 19, 1) = '-' AND substr(pair_id, 24, 1) = '-'
      AND length(replace(pair_id, '-', '')) = 32
      AND replace(pair_id, '-', '') NOT GLOB '*[^0-9a-f]*')),
  pair_operation_id TEXT CHECK (
    pair_operation_id IS NULL
    OR (length(pair_operation_id) = 36
      AND substr(pair_operation_id, 9, 1) = '-' AND substr(pair_operation_id, 14, 1) = '-'
      AND substr(pair_operation_id, 19, 1) = '-' AND substr(pair_operation_id, 24, 1) = '-'
      AND length(replace(pair_operation_id, '-', '')) = 32
      AND replace(pair_operation_id, '-', '') NOT GLOB '*[^0-9a-f]*')),
  entity_revision INTEGER NOT NULL CHECK (entity_revision > 0),
  PRIMARY KEY (source_member_id, source_property_id, target_folder_id, target_member_id)
) STRICT;

CREATE INDEX relations_by_source_cell
ON relations (source_member_id, source_property_id);

CREATE INDEX relations_by_target
ON relations (target_folder_id, target_member_id);

CREATE INDEX relations_by_pair
ON relations (pair_id)
WHERE pair_id IS NOT NULL;

CREATE TABLE global_tag_capsules (
  tag_id TEXT PRIMARY KEY CHECK (
    length(tag_id) = 36
    AND substr(tag_id, 9, 1) = '-' AND substr(tag_id, 14, 1) = '-'
    AND substr(tag_id, 19, 1) = '-' AND substr(tag_id, 24, 1) = '-'
    AND length(replace(tag_id, '-', '')) = 32
    AND replace(tag_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  origin_profile_id TEXT NOT NULL CHECK (
    length(origin_profile_id) = 36
    AND substr(origin_profile_id, 9, 1) = '-' AND substr(origin_profile_id, 14, 1) = '-'
    AND substr(origin_profile_id, 19, 1) = '-' AND substr(origin_profile_id, 24, 1) = '-'
    AND length(replace(origin_profile_id, '-', '')) = 32
    AND replace(origin_profile_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  definition_revision INTEGER NOT NULL CHECK (definition_revision > 0),
  label TEXT NOT NULL CHECK (label <> ''),
  icon TEXT CHECK (icon IS NULL OR icon <> ''),
  color_json TEXT CHECK (
    color_json IS NULL
    OR (json_valid(color_json) AND json_type(color_json) = 'object')),
  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= 0)
) STRICT;

CREATE TABLE member_note_observations (
  member_id TEXT PRIMARY KEY REFERENCES members (member_id) ON DELETE CASCADE,
  presence TEXT NOT NULL CHECK (presence IN ('present', 'missing')),
  observed_hash TEXT CHECK (observed_hash IS NULL OR observed_hash <> ''),
  content_revision INTEGER NOT NULL DEFAULT 0 CHECK (content_revision >= 0),
  pending_operation_id TEXT UNIQUE REFERENCES workspace_operations (operation_id) ON DELETE RESTRICT,
  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= 0),
  CHECK (
    (presence = 'present' AND observed_hash IS NOT NULL)
    OR (presence = 'missing' AND observed_hash IS NULL))
) STRICT;

CREATE TABLE member_transfer_receipts (
  receipt_id TEXT PRIMARY KEY CHECK (
    length(receipt_id) = 36
    AND substr(receipt_id, 9, 1) = '-' AND substr(receipt_id, 14, 1) = '-'
    AND substr(receipt_id, 19, 1) = '-' AND substr(receipt_id, 24, 1) = '-'
    AND length(replace(receipt_id, '-', '')) = 32
    AND replace(receipt_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  local_member_id TEXT NOT NULL REFERENCES members (member_id) ON DELETE CASCADE,
  direction TEXT NOT NULL CHECK (direction IN ('outbound', 'inbound')),
  counterpart_folder_id TEXT NOT NULL CHECK (
    length(counterpart_folder_id) = 36
    AND substr(counterpart_folder_id, 9, 1) = '-' AND substr(counterpart_folder_id, 14, 1) = '-'
    AND substr(counterpart_folder_id, 19, 1) = '-' AND substr(counterpart_folder_id, 24, 1) = '-'
    AND length(replace(counterpart_folder_id, '-', '')) = 32
    AND replace(counterpart_folder_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  counterpart_member_id TEXT NOT NULL CHECK (
    length(counterpart_member_id) = 36
    AND substr(counterpart_member_id, 9, 1) = '-' AND substr(counterpart_member_id, 14, 1) = '-'
    AND substr(counterpart_member_id, 19, 1) = '-' AND substr(counterpart_member_id, 24, 1) = '-'
    AND length(replace(counterpart_member_id, '-', '')) = 32
    AND replace(counterpart_member_id, '-', '') NOT GLOB '*[^0-9a-f]*'),
  operation_id TEXT NOT NULL REFERENCES workspace_operations (operation_id) ON DELETE RESTRICT,
  terminal_state TEXT CHECK (terminal_state IS NULL OR terminal_state <> ''),
  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),
  updated_at_unix_ms INTEGER NOT NULL,
  CHECK (updated_at_unix_ms >= created_at_unix_ms)
) STRICT;

CREATE INDEX member_transfer_receipts_by_local_member
ON member_transfer_receipts (local_member_id, created_at_unix_ms);

CREATE INDEX member_transfer_receipts_incomplete
ON member_transfer_receipts (operation_id)
WHERE terminal_state IS NULL;
)sql";
// clang-format on

// Source files may reach a checkout with either line end; the text is always CR LF.
std::string with_crlf(std::string_view text) {
  // The result goes into a new string because the text grows by one byte for each line feed that
  // had no carriage return. For example the four characters of "a;\nb" become the five of
  // "a;\r\nb". Input that already has CR LF ends comes out unchanged, so applying the function to
  // its own output makes no difference.
  std::string out;
  // Room for one added carriage return per 16 characters: 1600 characters of input reserve 1700,
  // enough for 100 line ends. This is only an estimate to avoid repeated growth. Text with shorter
  // lines still converts correctly, as push_back enlarges the string when the reserve runs out.
  out.reserve(text.size() + text.size() / 16);
  // Going byte by byte would also be correct for UTF-8 text, since the bytes of a multi-byte
  // character are all 0x80 or above and cannot be taken for a carriage return or line feed.
  for (char c : text) {
    // Existing carriage returns are dropped and put back by the next step. Without this, a source
    // checked out with CR LF would give "\r\r\n" at each line end, and the schema text would
    // differ between two builds of the same program. A carriage return that stands alone is
    // removed as well.
    if (c == '\r') continue;
    // There is no `continue` here: the line feed itself is appended by the line after, which gives
    // the pair in the order CR, LF.
    if (c == '\n') out.push_back('\r');
    // Everything else is copied as it stands, indentation and repeated spaces included. SQLite
    // keeps the text of a CREATE statement in sqlite_master with its inner white space, and
    // read_schema_objects reads that column back, so tidying spaces here would change what bundles
    // are compared with.
    out.push_back(c);
  }
  // Empty input gives an empty string, and text without a final line end does not gain one.
  return out;
}

}  // namespace

// The text holds many statements, so it has to be run by a call that executes them all; a single
// prepared statement would compile only the first. It opens no transaction and uses no IF NOT
// EXISTS: on a database that already has these tables it fails at the first CREATE, and a failure
// partway leaves the earlier objects in place unless the caller wraps the run in a transaction. It
// sets neither the application ID nor user_version, both of which check_structured_folder_state
// requires, so those must be written separately.
std::string_view bundle_schema_sql() {
  // Converted on the first call and kept from then on. The language makes this initialisation
  // thread-safe: callers that arrive together wait for one conversion. Being local to the
  // function, the string is also ready for a caller that runs during the start-up of another
  // source file, where a global might not be constructed yet. If the conversion throws for lack of
  // memory, nothing is stored and the next call tries again.
  static const std::string text = with_crlf(kSchema);
  // The view points into the static string, which is const and lives until the program's statics
  // are destroyed, so callers may keep it and share it between threads. Rows written under this
  // text must meet its checks: an ID needs 36 characters, dashes at positions 9, 14, 19 and 24,
  // and lower-case hex digits, so the upper-case form of a valid UUID is refused. Its REFERENCES
  // clauses, with their CASCADE and RESTRICT rules, work only on connections that turned foreign
  // keys on, as configure_structured_connection does.
  return text;
}

}  // namespace quorex::folder_store::structured
