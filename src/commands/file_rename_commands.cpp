#include "commands/file_rename_commands.h"

#include <chrono>

#include "folder_store/folder_relocation.h"
#include "services/file_ops/path_text.h"
#include "services/folder_scan/folder_scan.h"

namespace quorex::commands {

namespace {

Result<JsonText> respond_bulk_rename_result(const services::file_ops::BulkRenameBackendOutcome& outcome) {
  auto text = services::file_ops::encode_bulk_rename_outcome_reply(outcome);
  if (!text) return fail("JSON error: " + text.error());
  return JsonText{std::move(*text)};
}

std::uint64_t now_unix_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

Result<JsonText> validate_bulk_rename_paths_cmd(std::vector<services::file_ops::BulkRenamePath> paths) {
  return respond_bulk_rename_result(services::file_ops::validate_bulk_rename_paths(paths));
}

Result<JsonText> bulk_rename_paths_cmd(std::shared_ptr<folder_store::FolderStore> folder_store,
                                       std::vector<services::file_ops::BulkRenamePath> paths) {
  auto steps = services::file_ops::disk_bulk_rename_steps();
  steps.update_folder_store_paths = [store = std::move(folder_store)](const std::filesystem::path& from,
                                                                      const std::filesystem::path& to) -> Status {
    auto relocated = folder_store::relocate_folder_paths(*store, services::file_ops::path_text(from),
                                                         services::file_ops::path_text(to), now_unix_ms());
    if (!relocated) return fail(relocated.error().message());
    return {};
  };
  // FIXME: once workspace access has a member writer, a committed rename also moves the
  // Workspace member records through temporary keys (bulk_rename_staging_paths).
  return respond_bulk_rename_result(services::file_ops::bulk_rename_paths(paths, steps));
}

Result<folder_scan::FolderCounts> get_folder_counts_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::count_folder_entries(path, scan_id);
}

Result<folder_scan::FolderStats> get_folder_stats_cmd(std::string path, std::optional<std::string> scan_id) {
  return folder_scan::compute_folder_stats(path, scan_id);
}

Status cancel_folder_scan_cmd(std::string scan_id) { return folder_scan::cancel_folder_scan(scan_id); }

}  // namespace quorex::commands
