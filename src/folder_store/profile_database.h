#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/profile_store_error.h"

namespace quorex::folder_store {

inline constexpr std::int32_t kCurrentProfileEpoch = 2;

// The profile_state row as read.
struct ProfileState {
  Uuid profile_id;
  Uuid store_generation;
  std::int32_t profile_epoch = 0;
  std::int32_t schema_version = 0;
  std::int64_t commit_revision = 0;
  std::int64_t outbox_retention_floor = 0;
};

// What the creator of a profile store supplies.
struct ProfileStoreSeed {
  Uuid profile_id;
  std::int64_t created_at_unix_ms = 0;
  std::int32_t profile_epoch = kCurrentProfileEpoch;
};

// A new random profile id, the current time (0 before 1970) and the current epoch: the seed
// both creators of a profile use.
ProfileStoreSeed new_profile_store_seed();

// "data/profile.db" under Quorex Home.
std::filesystem::path profile_database_path(const std::filesystem::path& home);

// Creates a new profile database at `path` (never over an existing file) and returns it open,
// configured and verified. A failure after the path was reserved leaves no file behind.
ProfileResult<sqlite::Database> create_profile_store(const std::filesystem::path& path, const ProfileStoreSeed& seed);

// Opens an existing profile database, migrates a version-2 file to version 3 and verifies it.
// A failure only closes the connection.
ProfileResult<sqlite::Database> open_profile_store(const std::filesystem::path& path);

// Foreign keys on, trusted schema off, recursive triggers on, 5 s busy timeout, WAL, FULL sync.
ProfileResult<void> configure_profile_connection(sqlite::Database& db);

// Integrity, foreign keys, identity, version and schema checks; the state row on success.
ProfileResult<ProfileState> verify_profile_store(sqlite::Database& db);

// Succeeds when the connection's schema objects equal those of the compiled-in schema.
ProfileResult<void> verify_profile_schema(sqlite::Database& db);

struct ProfileSchemaObject {
  std::string type;
  std::string name;
  std::optional<std::string> sql;
  friend bool operator==(const ProfileSchemaObject&, const ProfileSchemaObject&) = default;
};

// The connection's schema objects (SQLite's internal ones left out), ordered by type and name.
ProfileResult<std::vector<ProfileSchemaObject>> list_profile_schema_objects(sqlite::Database& db);

ProfileResult<ProfileState> load_profile_state(sqlite::Database& db);

// Deletes the file and its "-wal" and "-shm" companions, ignoring every failure.
void remove_profile_store_files(const std::filesystem::path& path);

// Inserts the rows of global_property_slots ("tags", "rating", "calendar") that are missing.
ProfileResult<void> seed_global_property_slots(sqlite::Database& db, std::uint64_t now_unix_ms);

}  // namespace quorex::folder_store
