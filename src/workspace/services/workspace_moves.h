#pragma once

// Writers that bring the registered workspaces up to date after a path was renamed or moved.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "folder_store/workspace_access.h"

namespace quorex::workspace {

// True when `path` is `prefix` or lies below it, comparing whole components of the texts as
// given; trailing separators are ignored.
bool path_has_component_prefix(std::string_view path, std::string_view prefix);

// After `old_path` became `new_path` on disk: every registered workspace whose root holds the
// old or the new path relocates its members, each as that workspace's writer (kind catalog).
// The first failure ends the run; workspaces already visited keep their changes.
Status apply_path_change_to_workspaces(folder_store::WorkspaceAccess& access, std::string_view old_path,
                                       std::string_view new_path);

struct PathChange {
  std::string old_path;
  std::string new_path;
};

// The same for several changes made in this order: each workspace relocates them all as one
// writer, in one transaction, with what each change alone would leave. When change k fails in
// one workspace, that workspace keeps the changes before k, the workspaces after it get those
// before k, and the failure is returned.
Status apply_path_changes_to_workspaces(folder_store::WorkspaceAccess& access, const std::vector<PathChange>& changes);

// The planned moves of one command, journalled in every registered workspace that holds both
// ends of one of them before the first rename. Dropped unfinished, it finishes.
class JournalledWorkspaceMoves {
 public:
  JournalledWorkspaceMoves() = default;
  JournalledWorkspaceMoves(JournalledWorkspaceMoves&& other) noexcept : entries_(std::exchange(other.entries_, {})) {}
  JournalledWorkspaceMoves& operator=(JournalledWorkspaceMoves&&) = delete;
  ~JournalledWorkspaceMoves();

  // In each workspace, as its writer: the members of what moved on disk and was not relocated
  // yet follow their files, and the journal entry ends.
  Status finish();
  // Leaves the journal as a process killed now would, for the next start or reconcile.
  void abandon();

 private:
  friend Result<JournalledWorkspaceMoves> journal_workspace_moves(folder_store::WorkspaceAccess&, const std::vector<PathChange>&);
  std::vector<std::pair<std::shared_ptr<folder_store::WorkspaceRuntime>, Uuid>> entries_;
};

Result<JournalledWorkspaceMoves> journal_workspace_moves(folder_store::WorkspaceAccess& access,
                                                         const std::vector<PathChange>& planned);

// Tests stop a move right after its renames, as a kill would, when the hook answers true.
void set_workspace_move_stop_hook(std::function<bool()> hook);
bool workspace_move_stopped();

// Records a catalog change, without the "writer" lock, on every registered workspace whose root
// lies at, above or below one of `paths`.
Status mark_workspaces_changed_under_paths(folder_store::WorkspaceAccess& access, const std::vector<std::string>& paths);

// Records `kind` on the workspace's runtime; nothing when it has none.
Status record_workspace_change_by_id(folder_store::WorkspaceAccess& access, std::string_view workspace_id,
                                     folder_store::WorkspaceChangeKind kind);

}  // namespace quorex::workspace
