#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "workspace/computations/member_paths.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// Brings the members up to date after `old_path` became `new_path` on disk: members at or
// under the old path follow it (or are marked missing when it left the workspace), all in one
// transaction; a path that came in from outside is registered.
Status relocate_workspace_members(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                  const std::filesystem::path& old_path, const std::filesystem::path& new_path);

// A move the program is about to make inside one workspace: the workspace-relative paths, and
// what lstat saw at the old one.
struct PlannedMemberMove {
  std::string from;
  std::string to;
  ObservedEntry source;
};

// Journals the moves as one unfinished "member-relocation" operation before the first rename,
// so that a process killed between the renames and the relocation loses no member. The
// operation counts as under way in this process until `release_member_moves`.
Result<Uuid> journal_member_moves(sqlite::Database& db, const std::vector<PlannedMemberMove>& moves);

// This process stops making the operation; it is settled by the next `settle_member_moves`.
void release_member_moves(const Uuid& operation_id);

// Settles the unfinished "member-relocation" operations, or only the one named: an active
// member still at a move's old path, whose file is gone from there and found at the new path
// (the same identity, or the same kind, size and time), follows its file; the operation's row
// is then removed. Operations this process is still making are left alone unless named.
Status settle_member_moves(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                           const std::optional<Uuid>& only = std::nullopt);

}  // namespace quorex::workspace
