#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// An open bundle: its root and the one connection to its metadata.db.
struct StructuredFolderDatabase {
  std::filesystem::path root{};
  sqlite::Database connection{};
};

// What the integrity check proves about a bundle database.
struct StructuredFolderIntegrity {
  Uuid folder_id{};
  Uuid store_generation{};
  std::int64_t commit_revision = 0;
  std::int64_t outbox_retention_floor = 0;
  std::uint32_t schema_version = 0;
};

struct SchemaObject {
  std::string type{};
  std::string name{};
  std::optional<std::string> sql{};
  friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// The root must be a real directory (read with lstat: a symbolic link is refused).
StructuredResult<void> check_bundle_root(const std::filesystem::path& root);

// The root check, no legacy schema.json, a regular metadata.db, and its application id,
// read over a read-only connection that is closed before returning.
StructuredResult<void> check_structured_folder_identity(const std::filesystem::path& root);

// Foreign keys on, trusted schema off (where the SQLite in use allows it, see the source),
// synchronous FULL, defensive mode, cell size checks, no extension loading, 5 s busy timeout.
// The journal mode is left as it is.
StructuredResult<void> configure_structured_connection(sqlite::Database& db);

// SQLite's checks, identity, schema, the singleton rows and the presentation pairing.
StructuredResult<StructuredFolderIntegrity> check_structured_folder_integrity(sqlite::Database& db);

// Succeeds when the connection's schema objects equal, character for character, those that the
// compiled-in schema text creates in a fresh in-memory database.
StructuredResult<void> verify_structured_folder_schema(sqlite::Database& db);

// The connection's schema objects (SQLite's internal ones left out), ordered by type and name.
StructuredResult<std::vector<SchemaObject>> read_schema_objects(sqlite::Database& db);

// Every presentation-write operation has its checkpoint (and only those have one), and the
// coordination row's pending id names the one unfinished operation, or none when there is none.
StructuredResult<void> verify_presentation_operation_pairing(sqlite::Database& db,
                                                             const std::optional<std::string>& pending_operation_id);

// Invalid "malformed {label}: {reason}" when the text is not a UUID.
StructuredResult<Uuid> parse_labelled_uuid(std::string_view label, std::string_view text);

// Milliseconds since the Unix epoch of the real-time clock; 0 before the epoch, the largest
// value when the count does not fit.
std::uint64_t unix_now_ms();

}  // namespace quorex::folder_store::structured
