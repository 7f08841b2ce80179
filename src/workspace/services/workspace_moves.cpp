/*
 * Carries renames and moves of paths into the member records of the registered workspaces. A
 * change already made on disk is relocated directly, alone or in a batch; a planned one is
 * journalled before the renames and settled by finish() after them. The functions that visit the
 * workspaces copy each descriptor to see whether its root is concerned, and relocation,
 * journalling and settling then run inside with_runtime_writer on the descriptor it passes in. The
 * rest records plain changes on a runtime and holds the hook that can stop a move.
 */
#include "workspace/services/workspace_moves.h"

#include <filesystem>
#include <mutex>

#include "core/sqlite/transaction.h"
#include "core/utf8.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_relocation.h"

namespace quorex::workspace {

using folder_store::read_workspace_descriptor_copy;
using folder_store::record_workspace_change;
using folder_store::with_runtime_writer;
using folder_store::workspace_runtime_key;
using folder_store::WorkspaceAccess;
using folder_store::WorkspaceChangeKind;
using folder_store::WorkspaceRuntime;
namespace structured = folder_store::structured;

namespace {

// Guards `stop_hook`, which one thread may set while another asks for it.
std::mutex stop_hook_mutex;
std::function<bool()> stop_hook;

// "/a//" becomes "/a"; the size test keeps a lone "/" from shrinking to nothing.
std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The moves of `inside` that carry a member of the workspace, relative to its root.
Result<std::vector<PlannedMemberMove>> member_moves(sqlite::Database& db, const WorkspaceDescriptor& held,
                                                               const std::vector<const PathChange*>& inside) {
  const std::filesystem::path root(held.rootPath);
  std::vector<PlannedMemberMove> moves;
  for (const PathChange* change : inside) {
    auto from = workspace_relative_bytes(root, change->old_path);
    auto to = workspace_relative_bytes(root, change->new_path);
    // Names that cannot be members have nothing to carry.
    if (!from || !to || !is_valid_utf8(*from) || !is_valid_utf8(*to)) continue;
    // The renames are still to come, so members are looked up under the old path. One member
    // anywhere below a folder is enough to carry the folder's move.
    auto members = structured::list_structured_folder_members_at_or_under(db, *from);
    if (!members) return fail(structured::structured_error_text(members.error()));
    if (members->empty()) continue;
    // The entry is observed now because it still stands at its old path; after the rename it would
    // no longer be there.
    moves.push_back({*from, *to, observe_entry(change->old_path)});
  }
  return moves;
}

}  // namespace

bool path_has_component_prefix(std::string_view path, std::string_view prefix) {
  path = without_trailing_separators(path);
  prefix = without_trailing_separators(prefix);
  // An empty prefix matches nothing, though every text starts with it.
  if (prefix.empty() || !path.starts_with(prefix)) return false;
  // "/" needs its own case: for "/a" the character after the prefix is "a" and not a separator, so
  // the test below would refuse it.
  if (path.size() == prefix.size() || prefix == "/") return true;
  // Keeps siblings apart: with prefix "/a/b", the path "/a/b/c" has "/" at index 4 and matches,
  // while "/a/bc" has "c" there and does not.
  return path[prefix.size()] == '/';
}

Status apply_path_change_to_workspaces(WorkspaceAccess& access, std::string_view old_path,
                                       std::string_view new_path) {
  auto runtimes = QX_TRY(access.registered_runtimes());
  const std::string old_key = workspace_runtime_key(old_path);
  const std::string new_key = workspace_runtime_key(new_path);
  for (const auto& runtime : runtimes) {
    const WorkspaceDescriptor descriptor = QX_TRY(read_workspace_descriptor_copy(*runtime));
    const std::string root_key = workspace_runtime_key(descriptor.rootPath);
    // One end inside the root is enough, so moves into, out of and within the workspace all count.
    if (!path_has_component_prefix(old_key, root_key) && !path_has_component_prefix(new_key, root_key)) continue;
    QX_TRY_VOID(with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                    [&](sqlite::Database& db, const WorkspaceDescriptor& held) {
                                      return relocate_workspace_members(db, held, old_key, new_key);
                                    }));
  }
  return {};
}

Status apply_path_changes_to_workspaces(WorkspaceAccess& access, const std::vector<PathChange>& changes) {
  if (changes.empty()) return {};
  auto runtimes = QX_TRY(access.registered_runtimes());
  // Each key resolves its path on disk: none is needed while no Workspace Folder is open.
  if (runtimes.empty()) return {};
  std::vector<std::pair<std::string, std::string>> keys;
  keys.reserve(changes.size());
  for (const PathChange& change : changes) {
    keys.emplace_back(workspace_runtime_key(change.old_path), workspace_runtime_key(change.new_path));
  }
  // How many leading changes the workspaces still to come may apply. If the first workspace fails
  // at index 3 of five changes, the next one tries only 0, 1 and 2; should it fail at 1, those
  // after it get only change 0.
  std::size_t limit = keys.size();
  std::optional<std::string> failure;
  for (const auto& runtime : runtimes) {
    const WorkspaceDescriptor descriptor = QX_TRY(read_workspace_descriptor_copy(*runtime));
    const std::string root_key = workspace_runtime_key(descriptor.rootPath);
    std::vector<std::size_t> touching;
    for (std::size_t i = 0; i < limit; ++i) {
      if (path_has_component_prefix(keys[i].first, root_key) || path_has_component_prefix(keys[i].second, root_key)) {
        touching.push_back(i);
      }
    }
    if (touching.empty()) continue;
    // Stands for failures not tied to one relocation, such as a failed begin or commit. The batch
    // has not been committed then, so later workspaces must stop before the first change that
    // touches this one.
    std::size_t failed_at = touching.front();
    Status done = with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                      [&](sqlite::Database& db, const WorkspaceDescriptor& held) -> Status {
                                        auto batch = sqlite::TransactionBatch::begin(db, sqlite::TransactionBehavior::Immediate);
                                        if (!batch) return fail("Failed to begin Workspace move: " + batch.error().message);
                                        for (std::size_t i : touching) {
                                          // Each change has its own step within the batch, so a
                                          // failing one can be undone without losing those before
                                          // it.
                                          auto step = sqlite::Transaction::begin(db);
                                          if (!step) return fail("Failed to begin Workspace move: " + step.error().message);
                                          if (auto moved = relocate_workspace_members(db, held, keys[i].first, keys[i].second);
                                              !moved) {
                                            // Only this step is rolled back; committing the batch
                                            // then keeps the earlier changes, and the relocation's
                                            // failure is still returned.
                                            failed_at = i;
                                            (void)step->rollback();
                                            if (auto kept = batch->commit(); !kept) {
                                              // The earlier changes were not kept either, so the
                                              // limit has to fall back to the first of them.
                                              failed_at = touching.front();
                                              return fail("Failed to commit Workspace move: " + kept.error().message);
                                            }
                                            return moved;
                                          }
                                          if (auto kept = step->commit(); !kept) {
                                            return fail("Failed to commit Workspace move: " + kept.error().message);
                                          }
                                        }
                                        if (auto committed = batch->commit(); !committed) {
                                          return fail("Failed to commit Workspace move: " + committed.error().message);
                                        }
                                        return {};
                                      });
    if (!done) {
      // The loop goes on with the lowered limit, and the caller gets the text of the first failure
      // only.
      if (!failure) failure = done.error();
      limit = std::min(limit, failed_at);
    }
  }
  if (failure) return fail(*failure);
  return {};
}

// A failure is lost here, so a caller that needs the outcome has to call finish() itself. After
// finish(), abandon() or a move the list is empty and nothing happens.
JournalledWorkspaceMoves::~JournalledWorkspaceMoves() { (void)finish(); }

Status JournalledWorkspaceMoves::finish() {
  std::optional<std::string> failure;
  // The list is emptied before the work starts, so a second call does nothing and does not retry
  // an entry that failed.
  for (auto& [runtime, operation_id] : std::exchange(entries_, {})) {
    const Uuid id = operation_id;
    Status settled = with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                         [&](sqlite::Database& db, const WorkspaceDescriptor& held) {
                                           return settle_member_moves(db, held, id);
                                         });
    // Released whether or not settling worked, and the remaining workspaces still get their turn.
    release_member_moves(id);
    if (!settled && !failure) failure = settled.error();
  }
  if (failure) return fail(*failure);
  return {};
}

void JournalledWorkspaceMoves::abandon() {
  // Emptying the list also keeps the destructor from settling these entries.
  for (const auto& entry : std::exchange(entries_, {})) release_member_moves(entry.second);
}

Result<JournalledWorkspaceMoves> journal_workspace_moves(WorkspaceAccess& access,
                                                         const std::vector<PathChange>& planned) {
  // Owns the entries as they are recorded. If a later workspace fails, the early return destroys
  // it, and its destructor settles those already made.
  JournalledWorkspaceMoves journal;
  if (planned.empty()) return journal;
  auto runtimes = QX_TRY(access.registered_runtimes());
  if (runtimes.empty()) return journal;
  // Each key resolves its path on disk: once per path, however many Workspace Folders are open.
  std::vector<std::pair<std::string, std::string>> keys;
  keys.reserve(planned.size());
  for (const PathChange& change : planned) {
    keys.emplace_back(workspace_runtime_key(change.old_path), workspace_runtime_key(change.new_path));
  }
  for (const auto& runtime : runtimes) {
    const WorkspaceDescriptor descriptor = QX_TRY(read_workspace_descriptor_copy(*runtime));
    const std::string root_key = workspace_runtime_key(descriptor.rootPath);
    std::vector<const PathChange*> inside;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      // Both ends must lie inside, unlike in the apply functions: a move across the root's border
      // is not journalled here.
      if (path_has_component_prefix(keys[i].first, root_key) && path_has_component_prefix(keys[i].second, root_key)) {
        inside.push_back(&planned[i]);
      }
    }
    if (inside.empty()) continue;
    std::optional<Uuid> recorded;
    QX_TRY_VOID(with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                    [&](sqlite::Database& db, const WorkspaceDescriptor& held) -> Status {
                                      auto moves = QX_TRY(member_moves(db, held, inside));
                                      if (!moves.empty()) recorded = QX_TRY(journal_member_moves(db, moves));
                                      return {};
                                    }));
    // `recorded` stays unset when none of the moves carries a member. The shared pointer keeps the
    // runtime alive until the entry is settled or abandoned.
    if (recorded) journal.entries_.emplace_back(runtime, *recorded);
  }
  return journal;
}

void set_workspace_move_stop_hook(std::function<bool()> hook) {
  std::scoped_lock lock(stop_hook_mutex);
  stop_hook = std::move(hook);
}

bool workspace_move_stopped() {
  std::function<bool()> hook;
  {
    std::scoped_lock lock(stop_hook_mutex);
    // Copied under the lock and called after it is released, so a hook may itself replace the hook
    // without a deadlock.
    hook = stop_hook;
  }
  return hook && hook();
}

Status mark_workspaces_changed_under_paths(WorkspaceAccess& access, const std::vector<std::string>& paths) {
  auto runtimes = QX_TRY(access.registered_runtimes());
  for (const auto& runtime : runtimes) {
    const WorkspaceDescriptor descriptor = QX_TRY(read_workspace_descriptor_copy(*runtime));
    bool touched = false;
    for (const std::string& path : paths) {
      // Compares the texts as given, not runtime keys, so callers must write paths in the same
      // form as the root. For the root "/w/a", both "/w/a/x" and "/w" touch it.
      if (path_has_component_prefix(path, descriptor.rootPath) ||
          path_has_component_prefix(descriptor.rootPath, path)) {
        touched = true;
        break;
      }
    }
    if (touched) QX_TRY_VOID(record_workspace_change(*runtime, WorkspaceChangeKind::Catalog));
  }
  return {};
}

Status record_workspace_change_by_id(WorkspaceAccess& access, std::string_view workspace_id,
                                     WorkspaceChangeKind kind) {
  auto runtime = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    // The shared pointer is copied out of the registry, so the runtime stays alive for the record
    // made after the lookup.
    auto found = registry.runtimes.find(std::string(workspace_id));
    return found == registry.runtimes.end() ? std::shared_ptr<WorkspaceRuntime>() : found->second;
  }));
  if (!runtime) return {};
  return record_workspace_change(*runtime, kind);
}

}  // namespace quorex::workspace
