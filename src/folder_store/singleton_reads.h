#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/sqlite/database.h"

namespace quorex::folder_store {

// Raw reads of the singleton state rows (singleton = 1) of profile.db and of a bundle's
// metadata.db. Values come back as stored; identifiers stay text. A missing row is
// sqlite::Error::no_rows(); every failure is the SQLite layer's, and callers add their context.

struct WorkspaceStateRow {
  std::string folder_id;
  std::string store_generation;
  std::int32_t schema_version;
  std::int64_t commit_revision;
  std::int64_t outbox_retention_floor;
};

struct PresentationCoordinationRow {
  std::optional<std::string> observed_hash;
  std::int64_t presentation_revision;
  std::optional<std::string> pending_operation_id;
};

struct WorkspaceStateIdentity {
  std::string folder_id;
  std::string store_generation;
  std::int64_t commit_revision;
};

struct ProfileIdentity {
  std::string profile_id;
  std::string store_generation;
};

// Not `WorkspaceCommitState`: the Workspace readers have a record of that name, and two types of one
// name in one program are undefined behaviour (the tests ran one's destructor on the other).
struct WorkspaceCommitRow {
  std::string folder_id;
  std::int64_t commit_revision;
};

sqlite::Result<WorkspaceStateRow> read_workspace_state_row(sqlite::Database& bundle);
sqlite::Result<PresentationCoordinationRow> read_presentation_coordination_row(sqlite::Database& bundle);
sqlite::Result<WorkspaceStateIdentity> read_workspace_state_identity(sqlite::Database& bundle);
sqlite::Result<ProfileIdentity> read_profile_identity(sqlite::Database& profile);
sqlite::Result<WorkspaceCommitRow> read_workspace_commit_state(sqlite::Database& bundle);

}  // namespace quorex::folder_store
