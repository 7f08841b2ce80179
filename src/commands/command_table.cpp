#include "commands/command_table.h"

#include <algorithm>
#include <array>

#include "commands/app_store_commands.h"
#include "commands/binding.h"
#include "commands/drive_event_commands.h"
#include "commands/file_ops_commands.h"
#include "commands/home_commands.h"
#include "commands/preference_commands.h"
#include "commands/startup_commands.h"
#include "commands/intake_commands.h"
#include "commands/system_commands.h"
// Drives, cloud folders and external image import.
#include "commands/drive_commands.h"
#include "commands/external_image_commands.h"

// File contents and the explorer's small file commands.
#include "commands/file_content_commands.h"
// Bulk rename and folder scans
#include "commands/file_rename_commands.h"
// Listings, path resolution and file facts.
#include "commands/listing_commands.h"
// Directory runtime: open folders and their watches.
#include "commands/directory_runtime_commands.h"
// Further main windows and the settings window.
#include "commands/window_commands.h"

namespace quorex::commands {

namespace {

constexpr bool shorter_or_before(const CommandEntry& a, const CommandEntry& b) {
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// Sorted by length, then bytes, when the program is built.
constexpr auto kCommands = [] {
  std::array table{
      CommandEntry{"run_startup_updates_cmd", &inline_cmd<run_startup_updates_cmd, AppHandle>},
      CommandEntry{"record_completed_startup_updates_cmd",
                   &inline_cmd<record_completed_startup_updates_cmd, AppHandle, Arg<std::vector<std::string>, "jobIds">>},
      CommandEntry{"reset_user_data_cmd", &inline_cmd<reset_user_data_cmd, AppHandle>},
      CommandEntry{"apply_window_transparency_cmd",
                   &inline_cmd<apply_window_transparency_cmd, AppHandle, Arg<bool, "enabled">>},
      CommandEntry{"backup_app_database_cmd", &inline_cmd<backup_app_database_cmd, AppDbParam>},
      CommandEntry{"backup_session_state_cmd", &inline_cmd<backup_session_state_cmd>},
      CommandEntry{"commit_layout_cmd",
                   &inline_cmd<commit_layout_cmd, AppDbParam, Arg<app_store::LayoutCommit, "commit">>},
      CommandEntry{"debug_emit_drives_changed_cmd",
                   &inline_cmd<debug_emit_drives_changed_cmd, AppHandle, Arg<std::optional<std::string>, "reason">,
                               Arg<std::optional<std::string>, "platform">>},
      CommandEntry{"debug_socket_reply_cmd",
                   &inline_cmd<debug_socket_reply_cmd, Arg<std::string, "id">, Arg<std::string, "payload">>},
      CommandEntry{"get_app_version_cmd", &inline_cmd<get_app_version_cmd, AppHandle>},
      CommandEntry{"get_author_project_root_cmd", &inline_cmd<get_author_project_root_cmd>},
      CommandEntry{"get_dock_arrangement_cmd", &inline_cmd<get_dock_arrangement_cmd, AppDbParam>},
      CommandEntry{"get_drag_icon_path_cmd", &inline_cmd<get_drag_icon_path_cmd, AppHandle>},
      CommandEntry{"get_full_disk_access_status_cmd", &inline_cmd<get_full_disk_access_status_cmd>},
      CommandEntry{"get_layout_snapshot_cmd",
                   &inline_cmd<get_layout_snapshot_cmd, AppDbParam, Arg<std::string, "layoutId">>},
      CommandEntry{"get_migration_diagnostics_cmd", &inline_cmd<get_migration_diagnostics_cmd>},
      CommandEntry{"get_plugins_db_path_cmd", &inline_cmd<get_plugins_db_path_cmd>},
      CommandEntry{"get_state_file_path_cmd", &inline_cmd<get_state_file_path_cmd, Arg<std::string, "name">>},
      CommandEntry{"get_supported_plugin_api_version_cmd",
                   &inline_cmd<get_supported_plugin_api_version_cmd, AppHandle>},
      CommandEntry{"get_system_fonts_cmd", &inline_cmd<get_system_fonts_cmd>},
      CommandEntry{"get_system_paths_cmd", &inline_cmd<get_system_paths_cmd>},
      CommandEntry{"greet", &inline_cmd<greet, Arg<std::string, "name">>},
      CommandEntry{"has_main_window_cmd", &inline_cmd<has_main_window_cmd, AppHandle>},
      CommandEntry{"is_linux_cmd", &inline_cmd<is_linux_cmd>},
      CommandEntry{"is_macos_cmd", &inline_cmd<is_macos_cmd>},
      CommandEntry{"list_work_environment_catalog_cmd", &inline_cmd<list_work_environment_catalog_cmd, AppDbParam>},
      CommandEntry{"open_author_window_cmd", &task_cmd<open_author_window_cmd, AppHandle>},
      CommandEntry{"reload_main_window_cmd", &task_cmd<reload_main_window_cmd, AppHandle>},
      CommandEntry{"reveal_quorex_home_cmd", &inline_cmd<reveal_quorex_home_cmd, AppHandle>},
      CommandEntry{"resolve_author_path_cmd",
                   &inline_cmd<resolve_author_path_cmd, Arg<std::string, "root">, Arg<std::string, "relative">>},
      CommandEntry{"set_dock_arrangement_cmd",
                   &inline_cmd<set_dock_arrangement_cmd, AppDbParam, Arg<std::string, "snapshotJson">>},
      CommandEntry{"take_pending_capture_open_cmd", &inline_cmd<take_pending_capture_open_cmd>},
      CommandEntry{"get_config_cmd", &inline_cmd<get_config_cmd>},
      CommandEntry{"get_config_path_cmd", &inline_cmd<get_config_path_cmd>},
      CommandEntry{"reveal_config_file_cmd", &inline_cmd<reveal_config_file_cmd, AppHandle>},
      CommandEntry{"set_config_cmd", &inline_cmd<set_config_cmd, AppHandle, Arg<preferences::AppConfig, "cfg">>},
      CommandEntry{"take_pending_os_open_cmd", &inline_cmd<take_pending_os_open_cmd>},
      // File contents: reads, revision-checked writes, raw-body writes, small file commands.
      CommandEntry{"read_text_file_cmd",
                   &blocking_cmd<"Read text file task join error: ", read_text_file_cmd, Arg<std::string, "path">>},
      CommandEntry{"read_binary_file_cmd", &blocking_cmd<"Read binary file task join error: ", read_binary_file_cmd,
                                                         Arg<std::string, "path">>},
      CommandEntry{"read_markdown_file_cmd", &blocking_cmd<"Read markdown file task join error: ",
                                                           read_markdown_file_cmd, Arg<std::string, "path">>},
      CommandEntry{"read_text_thumbnail_prefix_cmd",
                   &blocking_cmd<"Text thumbnail read task join error: ", read_text_thumbnail_prefix_cmd,
                                 Arg<std::string, "path">>},
      CommandEntry{"read_binary_thumbnail_prefix_cmd",
                   &blocking_cmd<"Binary thumbnail read task join error: ", read_binary_thumbnail_prefix_cmd,
                                 Arg<std::string, "path">>},
      CommandEntry{"read_plugin_text_file_cmd", &blocking_cmd<"Read plugin text file task join error: ",
                                                              read_plugin_text_file_cmd, Arg<std::string, "path">>},
      CommandEntry{"read_plugin_binary_file_cmd",
                   &blocking_cmd<"Read plugin binary file task join error: ", read_plugin_binary_file_cmd,
                                 Arg<std::string, "path">>},
      CommandEntry{"write_text_file_cmd",
                   &inline_cmd<write_text_file_cmd, Arg<std::string, "path">, Arg<std::string, "content">>},
      CommandEntry{"write_binary_file_cmd", &inline_cmd<write_binary_file_cmd, WholeRequest>},
      CommandEntry{"write_plugin_text_file_cmd",
                   &blocking_cmd<"Write plugin text file task join error: ", write_plugin_text_file_cmd,
                                 Arg<std::string, "path">, Arg<std::string, "content">,
                                 Arg<std::optional<std::string>, "expectedRevision">,
                                 Arg<std::optional<bool>, "overwrite">>},
      CommandEntry{"write_plugin_binary_file_cmd", &inline_cmd<write_plugin_binary_file_cmd, WholeRequest>},
      CommandEntry{"autosave_markdown_file_cmd",
                   &blocking_cmd<"Autosave markdown task join error: ", autosave_markdown_file_cmd,
                                 Arg<std::string, "path">, Arg<std::string, "content">,
                                 Arg<std::string, "expectedRevision">, Arg<std::optional<bool>, "force">>},
      CommandEntry{"check_conflicts_cmd", &inline_cmd<check_conflicts_cmd, Arg<std::vector<std::string>, "sources">,
                                                      Arg<std::string, "destDir">>},
      CommandEntry{"create_directory_cmd", &inline_cmd<create_directory_cmd, Arg<std::string, "path">>},
      // Copy, move, link, trash, flatten and rename.
      CommandEntry{"copy_files_cmd",
                   &blocking_cmd<"Copy task join error: ", copy_files_cmd, Arg<std::vector<std::string>, "sources">,
                                 Arg<std::string, "destDir">, Arg<std::string, "conflictResolution">>},
      CommandEntry{"move_files_cmd",
                   &blocking_cmd<"Move task join error: ", move_files_cmd,
                                 State<folder_store::FolderStore, "folderStore">,
                                 Arg<std::vector<std::string>, "sources">, Arg<std::string, "destDir">,
                                 Arg<std::string, "conflictResolution">>},
      CommandEntry{"symlink_files_cmd",
                   &blocking_cmd<"Symlink task join error: ", symlink_files_cmd,
                                 Arg<std::vector<std::string>, "sources">, Arg<std::string, "destDir">,
                                 Arg<std::string, "conflictResolution">>},
      CommandEntry{"delete_file_cmd", &inline_cmd<delete_file_cmd, State<folder_store::FolderStore, "folderStore">,
                                                  Arg<std::string, "path">>},
      CommandEntry{"delete_files_cmd",
                   &inline_cmd<delete_files_cmd, State<folder_store::FolderStore, "folderStore">,
                               Arg<std::vector<std::string>, "paths">>},
      CommandEntry{"flatten_directory_cmd", &inline_cmd<flatten_directory_cmd, AppHandle, Arg<std::string, "path">>},
      CommandEntry{"rename_path_cmd",
                   &inline_cmd<rename_path_cmd, State<folder_store::FolderStore, "folderStore">,
                               Arg<std::string, "path">, Arg<std::string, "newName">>},
      // Drives, cloud folders and external image import. The two listings answer an empty
      // list when their work ends abnormally, so their join label is never shown.
      CommandEntry{"get_drives_cmd", &blocking_cmd<"Drive listing task join error: ", get_drives_cmd>},
      CommandEntry{"get_cloud_locations_cmd",
                   &blocking_cmd<"Cloud locations task join error: ", get_cloud_locations_cmd>},
      CommandEntry{"eject_volume_cmd", &inline_cmd<eject_volume_cmd, Arg<std::string, "path">>},
      CommandEntry{"download_external_image_cmd",
                   &blocking_cmd<"External image import task join error: ", download_external_image_cmd,
                                 Arg<std::string, "destDir">, Arg<std::string, "url">,
                                 Arg<std::optional<std::string>, "suggestedFilename">>},
      CommandEntry{"save_external_image_bytes_cmd",
                   &blocking_cmd<"External image import task join error: ", save_external_image_bytes_cmd,
                                 Arg<std::string, "destDir">, Arg<std::optional<std::string>, "suggestedFilename">,
                                 Arg<std::vector<std::uint8_t>, "content">, Arg<std::optional<std::string>, "source">>},
      // Bulk rename, folder counts, statistics and scans
      CommandEntry{"validate_bulk_rename_paths_cmd",
                   &inline_cmd<validate_bulk_rename_paths_cmd,
                               Arg<std::vector<services::file_ops::BulkRenamePath>, "paths">>},
      CommandEntry{"bulk_rename_paths_cmd",
                   &inline_cmd<bulk_rename_paths_cmd, FolderStoreParam,
                               Arg<std::vector<services::file_ops::BulkRenamePath>, "paths">>},
      CommandEntry{"get_folder_counts_cmd",
                   &blocking_cmd<"Task join error: ", get_folder_counts_cmd, Arg<std::string, "path">,
                                 Arg<std::optional<std::string>, "scanId">>},
      CommandEntry{"get_folder_stats_cmd",
                   &blocking_cmd<"Task join error: ", get_folder_stats_cmd, Arg<std::string, "path">,
                                 Arg<std::optional<std::string>, "scanId">>},
      CommandEntry{"cancel_folder_scan_cmd", &inline_cmd<cancel_folder_scan_cmd, Arg<std::string, "scanId">>},
      // Listings, path resolution and file facts.
      CommandEntry{"read_directory",
                   &blocking_cmd<"Directory read task join error: ", read_directory, Arg<std::string, "path">,
                                 Arg<std::optional<std::string>, "activeWorkspaceRoot">>},
      CommandEntry{"read_plugin_directory_cmd",
                   &blocking_cmd<"Plugin directory read task join error: ", read_plugin_directory_cmd,
                                 Arg<std::string, "path">, Arg<std::optional<std::string>, "activeWorkspaceRoot">>},
      CommandEntry{"get_path_entry_cmd",
                   &blocking_cmd<"Path entry task join error: ", get_path_entry_cmd, Arg<std::string, "path">>},
      CommandEntry{"read_directory_recursive_cmd",
                   &blocking_cmd<"Recursive scan task join error: ", read_directory_recursive_cmd,
                                 Arg<std::string, "path">>},
      CommandEntry{"list_directories_recursive_cmd",
                   &blocking_cmd<"Directory index task join error: ", list_directories_recursive_cmd,
                                 Arg<std::string, "path">, Arg<std::vector<std::string>, "stopPaths">>},
      CommandEntry{"resolve_explorer_directory_cmd",
                   &inline_cmd<resolve_explorer_directory_cmd, Arg<std::string, "path">>},
      CommandEntry{"get_paths_link_info_cmd",
                   &blocking_cmd<"Link info task join error: ", get_paths_link_info_cmd,
                                 Arg<std::vector<std::string>, "paths">>},
      CommandEntry{"stat_file_cmd",
                   &blocking_cmd<"Stat file task join error: ", stat_file_cmd, Arg<std::string, "path">>},
      // Directory runtime: open folders and watches
      CommandEntry{"open_directory_cmd",
                   &blocking_cmd<"Directory open task join error: ", open_directory_cmd, AppHandle,
                                 State<directory_runtime::DirectoryRuntimeState, "runtime">, Arg<std::string, "path">,
                                 Arg<std::optional<std::string>, "activeWorkspaceRoot">, Arg<std::optional<bool>, "force">,
                                 CallingWindow, AcceptsListingColumns>},
      CommandEntry{"release_directory_cmd",
                   &blocking_cmd<"Directory release task join error: ", release_directory_cmd,
                                 State<directory_runtime::DirectoryRuntimeState, "runtime">, Arg<std::string, "path">,
                                 CallingWindow>},
      CommandEntry{"watch_directory_cmd",
                   &inline_cmd<watch_directory_cmd, AppHandle, State<directory_runtime::DirectoryRuntimeState, "runtime">,
                               Arg<std::string, "path">, CallingWindow>},
      CommandEntry{"unwatch_directory_cmd",
                   &inline_cmd<unwatch_directory_cmd, State<directory_runtime::DirectoryRuntimeState, "runtime">,
                               Arg<std::string, "path">, CallingWindow>},
      // Further main windows and the settings window.
      CommandEntry{"create_new_window_cmd", &task_cmd<create_new_window_cmd, AppHandle>},
      CommandEntry{"open_settings_window_cmd",
                   &task_cmd<open_settings_window_cmd, AppHandle, Arg<std::optional<std::string>, "initialCategory">>},
  };
  std::sort(table.begin(), table.end(), shorter_or_before);
  return table;
}();

static_assert(std::adjacent_find(kCommands.begin(), kCommands.end(),
                                 [](const CommandEntry& a, const CommandEntry& b) { return a.name == b.name; }) ==
                  kCommands.end(),
              "a command name is bound twice");

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

Binding find_command(std::string_view name) {
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), CommandEntry{name, nullptr}, shorter_or_before);
  if (it == kCommands.end() || it->name.size() != name.size() || it->name != name) return nullptr;
  return it->binding;
}

bool invoke_handler(shell::CommandRequest&& request) {
  Binding binding = find_command(request.name);
  if (binding == nullptr) {
    request.reply.discard();
    return false;
  }
  binding(std::move(request));
  return true;
}

}  // namespace quorex::commands
