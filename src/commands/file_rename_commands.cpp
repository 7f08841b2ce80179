#include "commands/file_rename_commands.h"

#include "folder_store/workspace_access/workspace_transitions.h"
#include "workspace/services/workspace_moves.h"
#include "lib/rename_recovery.h"
#include "services/file_ops/bulk_rename_staging.h"
#include "services/file_ops/path_text.h"
#include "services/file_ops/registry_updates.h"
#include "services/folder_scan/folder_scan.h"

namespace quorex::commands {

namespace {

Result<JsonText> respond_bulk_rename_result(const services::file_ops::BulkRenameBackendOutcome& outcome) {
  auto text = services::file_ops::encode_bulk_rename_outcome_reply(outcome);
  if (!text) return fail("JSON error: " + text.error());
  return JsonText{std::move(*text)};
}

// The Workspace member records follow a committed rename through temporary keys, so that a
// swap never has two records on one path. Failures are dropped: the rename itself stands, and
// every workspace at, above or below a renamed path is marked changed so it is read afresh.
// With no Workspace Folder open nothing follows, and no list of changes is built.
void follow_renamed_workspace_members(const folder_store::FolderStore& store,
                                      const std::vector<services::file_ops::BulkRenamePath>& renamed) {
  auto access = folder_store::require_workspace_access(store);
  if (!access) return;
  (void)folder_store::refresh_workspace_runtimes(**access);
  if (auto runtimes = (**access).registered_runtimes(); runtimes && runtimes->empty()) return;
  if (auto staging = services::file_ops::bulk_rename_staging_paths(renamed)) {
    // Each workspace takes every step as one writer: first to the temporary keys, then on.
    std::vector<workspace::PathChange> changes;
    changes.reserve(staging->size() * 2);
    for (auto& [from, temporary] : *staging) changes.push_back({std::move(from), temporary});
    for (std::size_t i = 0; i < staging->size(); ++i) {
      changes.push_back({std::move((*staging)[i].second), renamed[i].destination});
    }
    staging.value().clear();
    staging.value().shrink_to_fit();
    if (workspace::apply_path_changes_to_workspaces(**access, changes)) return;
  }
  std::vector<std::string> paths;
  paths.reserve(renamed.size() * 2);
  for (const auto& rename : renamed) {
    paths.push_back(rename.source);
    paths.push_back(rename.destination);
  }
  (void)workspace::mark_workspaces_changed_under_paths(**access, paths);
}

}  // namespace

Result<JsonText> validate_bulk_rename_paths_cmd(std::vector<services::file_ops::BulkRenamePath> paths) {
  return respond_bulk_rename_result(services::file_ops::validate_bulk_rename_paths(paths));
}

Result<JsonText> bulk_rename_paths_cmd(std::shared_ptr<folder_store::FolderStore> folder_store,
                                       std::vector<services::file_ops::BulkRenamePath> paths) {
  auto steps = services::file_ops::disk_bulk_rename_steps();
  if (auto journals = lib::bulk_rename_journal_dir()) steps.journal_folder = std::move(*journals);
  steps.update_folder_store_paths = [&store = *folder_store](const std::filesystem::path& from,
                                                             const std::filesystem::path& to) -> Status {
    return services::file_ops::update_folder_store_paths(store, services::file_ops::path_text(from),
                                                         services::file_ops::path_text(to));
  };
  auto outcome = services::file_ops::bulk_rename_paths(std::move(paths), steps);
  if (const auto* committed = std::get_if<services::file_ops::BulkRenameCommitted>(&outcome)) {
    follow_renamed_workspace_members(*folder_store, committed->renamed);
  }
  return respond_bulk_rename_result(outcome);
}

Result<folder_scan::FolderCounts> get_folder_counts_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::count_folder_entries(path, scan_id);
}

Result<folder_scan::FolderStats> get_folder_stats_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::compute_folder_stats(path, scan_id);
}

Status cancel_folder_scan_cmd(std::string scan_id) { return folder_scan::cancel_folder_scan(scan_id); }

}  // namespace quorex::commands
