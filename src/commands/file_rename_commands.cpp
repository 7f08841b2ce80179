#include "commands/file_rename_commands.h"

#include "services/folder_scan/folder_scan.h"

namespace quorex::commands {

namespace {

Result<JsonText> respond_bulk_rename_result(const file_ops::BulkRenameBackendOutcome& outcome) {
  auto text = file_ops::encode_bulk_rename_outcome_reply(outcome);
  if (!text) return fail("JSON error: " + text.error());
  return JsonText{std::move(*text)};
}

}  // namespace

Result<JsonText> validate_bulk_rename_paths_cmd(std::vector<file_ops::BulkRenamePath> paths) {
  return respond_bulk_rename_result(file_ops::validate_bulk_rename_paths(paths));
}

Result<JsonText> bulk_rename_paths_cmd(std::shared_ptr<folder_store::FolderStore> folder_store,
                                       std::vector<file_ops::BulkRenamePath> paths) {
  auto steps = file_ops::disk_bulk_rename_steps();
  (void)folder_store;
  return respond_bulk_rename_result(file_ops::bulk_rename_paths(paths, steps));
}

Result<folder_scan::FolderCounts> get_folder_counts_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::count_folder_entries(path, scan_id);
}

Result<folder_scan::FolderStats> get_folder_stats_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::compute_folder_stats(path, scan_id);
}

Status cancel_folder_scan_cmd(std::string scan_id) { return folder_scan::cancel_folder_scan(scan_id); }

}  // namespace quorex::commands
