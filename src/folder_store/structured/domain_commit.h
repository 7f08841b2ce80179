#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/domain_types.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// What a commit needs of an open workspace: the directory that holds its metadata.db.
class WorkspaceBundleHandle {
 public:
  virtual ~WorkspaceBundleHandle() = default;
  virtual std::filesystem::path bundle_root() const = 0;
};

// Applies one mutation and raises commit_revision by one in one BEGIN DEFERRED transaction;
// any failure rolls both back. `commit_time_ms` above the signed 64-bit range is refused
// before anything is done. `bundle_root` serves the member note path only.
StructuredResult<StructuredChangeSet> commit_structured_domain_mutation(sqlite::Database& db,
                                                                        const std::filesystem::path& bundle_root,
                                                                        StructuredDomainMutation mutation,
                                                                        std::uint64_t commit_time_ms);

// The same for several mutations, in order, in one transaction: each passes the same checks
// and raises the revision by one; the first failure rolls every one of them back. Member note
// writes cannot join a batch.
StructuredResult<std::vector<StructuredChangeSet>> commit_structured_domain_mutations(
    sqlite::Database& db, const std::filesystem::path& bundle_root, std::vector<StructuredDomainMutation> mutations,
    std::uint64_t commit_time_ms);

// Raises the singleton's commit_revision by one (inside the caller's transaction) and builds
// the change set of that revision.
StructuredResult<StructuredChangeSet> advance_workspace_commit_revision(sqlite::Database& db, std::string affected_json,
                                                                        std::optional<Uuid> operation_id,
                                                                        std::optional<Uuid> member_id,
                                                                        std::int64_t commit_time_ms);

// Entry points for the workspace layers: the current time, and a failure as the text the
// Folder Store reports. The first form finds the bundle root from the connection's file.
Result<StructuredChangeSet> commit_structured_mutation(sqlite::Database& db, StructuredDomainMutation mutation);
Result<StructuredChangeSet> commit_structured_mutation_for_handle(sqlite::Database& db,
                                                                  const WorkspaceBundleHandle& handle,
                                                                  StructuredDomainMutation mutation);
Result<std::vector<StructuredChangeSet>> commit_structured_mutations(sqlite::Database& db,
                                                                     std::vector<StructuredDomainMutation> mutations);
Result<std::vector<StructuredChangeSet>> commit_structured_mutations_for_handle(
    sqlite::Database& db, const WorkspaceBundleHandle& handle, std::vector<StructuredDomainMutation> mutations);

}  // namespace quorex::folder_store::structured
