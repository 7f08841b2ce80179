#include "commands/command_table.h"

#include <algorithm>
#include <array>

#include "commands/bindings.h"
#include "commands/plugin_call_guard.h"
#include "commands/quoted_arguments.h"

namespace quorex::commands {

namespace {

constexpr bool shorter_or_before(const CommandEntry& a, const CommandEntry& b) {
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// Sorted by length, then bytes, when the program is built. Each binding is instantiated in
// its family's unit (commands/bindings/), so this one stays small as the table grows.
constexpr auto kCommands = [] {
  std::array table{
      // Platform facts, version, greeting and the debug-only commands.
      CommandEntry{"debug_socket_reply_cmd", &bindings::debug_socket_reply_cmd},
      CommandEntry{"get_app_version_cmd", &bindings::get_app_version_cmd},
      CommandEntry{"get_author_project_root_cmd", &bindings::get_author_project_root_cmd},
      CommandEntry{"get_full_disk_access_status_cmd", &bindings::get_full_disk_access_status_cmd},
      CommandEntry{"get_migration_diagnostics_cmd", &bindings::get_migration_diagnostics_cmd},
      CommandEntry{"get_supported_plugin_api_version_cmd", &bindings::get_supported_plugin_api_version_cmd},
      CommandEntry{"get_system_fonts_cmd", &bindings::get_system_fonts_cmd},
      CommandEntry{"greet", &bindings::greet},
      CommandEntry{"has_main_window_cmd", &bindings::has_main_window_cmd},
      CommandEntry{"is_linux_cmd", &bindings::is_linux_cmd},
      CommandEntry{"is_macos_cmd", &bindings::is_macos_cmd},
      CommandEntry{"open_author_window_cmd", &bindings::open_author_window_cmd},
      CommandEntry{"reload_main_window_cmd", &bindings::reload_main_window_cmd},
      CommandEntry{"resolve_author_path_cmd", &bindings::resolve_author_path_cmd},
      CommandEntry{"take_pending_os_open_cmd", &bindings::take_pending_os_open_cmd},
      // Home folder, state files and window effects.
      CommandEntry{"apply_window_transparency_cmd", &bindings::apply_window_transparency_cmd},
      CommandEntry{"backup_session_state_cmd", &bindings::backup_session_state_cmd},
      CommandEntry{"get_drag_icon_path_cmd", &bindings::get_drag_icon_path_cmd},
      CommandEntry{"get_state_file_path_cmd", &bindings::get_state_file_path_cmd},
      CommandEntry{"get_system_paths_cmd", &bindings::get_system_paths_cmd},
      CommandEntry{"reveal_quorex_home_cmd", &bindings::reveal_quorex_home_cmd},
      // Start-up updates and user data.
      CommandEntry{"run_startup_updates_cmd", &bindings::run_startup_updates_cmd},
      CommandEntry{"record_completed_startup_updates_cmd", &bindings::record_completed_startup_updates_cmd},
      CommandEntry{"reset_user_data_cmd", &bindings::reset_user_data_cmd},
      // Layouts, dock arrangement and the app.db backup.
      CommandEntry{"backup_app_database_cmd", &bindings::backup_app_database_cmd},
      CommandEntry{"commit_layout_cmd", &bindings::commit_layout_cmd},
      CommandEntry{"get_dock_arrangement_cmd", &bindings::get_dock_arrangement_cmd},
      CommandEntry{"get_layout_snapshot_cmd", &bindings::get_layout_snapshot_cmd},
      CommandEntry{"get_plugins_db_path_cmd", &bindings::get_plugins_db_path_cmd},
      CommandEntry{"list_work_environment_catalog_cmd", &bindings::list_work_environment_catalog_cmd},
      CommandEntry{"set_dock_arrangement_cmd", &bindings::set_dock_arrangement_cmd},
      // config.toml.
      CommandEntry{"get_config_cmd", &bindings::get_config_cmd},
      CommandEntry{"get_config_path_cmd", &bindings::get_config_path_cmd},
      CommandEntry{"reveal_config_file_cmd", &bindings::reveal_config_file_cmd},
      CommandEntry{"set_config_cmd", &bindings::set_config_cmd},
      // Opens handed over by the capture host, and its registration with the browsers.
      CommandEntry{"take_pending_capture_open_cmd", &bindings::take_pending_capture_open_cmd},
      CommandEntry{"register_capture_host_cmd", &bindings::register_capture_host_cmd},
      // Drives and cloud folders.
      CommandEntry{"get_drives_cmd", &bindings::get_drives_cmd},
      CommandEntry{"get_cloud_locations_cmd", &bindings::get_cloud_locations_cmd},
      CommandEntry{"eject_volume_cmd", &bindings::eject_volume_cmd},
      // Open-with handlers and their probe files.
      CommandEntry{"get_open_with_handlers_cmd", &bindings::get_open_with_handlers_cmd},
      CommandEntry{"open_path_with_handler_cmd", &bindings::open_path_with_handler_cmd},
      CommandEntry{"ensure_open_with_probe_cmd", &bindings::ensure_open_with_probe_cmd},
      // Network shares: mount and disconnect.
      CommandEntry{"mount_network_share_cmd", &bindings::mount_network_share_cmd},
      CommandEntry{"disconnect_network_share_cmd", &bindings::disconnect_network_share_cmd},
      // Drive change events.
      CommandEntry{"debug_emit_drives_changed_cmd", &bindings::debug_emit_drives_changed_cmd},
      // Thumbnails, DDS previews, program icons, image edits and the Artifact Cache's reset.
      CommandEntry{"clear_thumbnails_cache_cmd", &bindings::clear_thumbnails_cache_cmd},
      CommandEntry{"convert_image_cmd", &bindings::convert_image_cmd},
      CommandEntry{"crop_image_cmd", &bindings::crop_image_cmd},
      CommandEntry{"decode_dds_cmd", &bindings::decode_dds_cmd},
      CommandEntry{"get_app_icon_cmd", &bindings::get_app_icon_cmd},
      CommandEntry{"get_folder_thumbnail_cmd", &bindings::get_folder_thumbnail_cmd},
      CommandEntry{"get_image_thumbnail_cmd", &bindings::get_image_thumbnail_cmd},
      CommandEntry{"get_image_thumbnails_cmd", &bindings::get_image_thumbnails_cmd},
      CommandEntry{"get_video_thumbnail_cmd", &bindings::get_video_thumbnail_cmd},
      CommandEntry{"prepare_image_thumbnails_cmd", &bindings::prepare_image_thumbnails_cmd},
      CommandEntry{"resize_image_cmd", &bindings::resize_image_cmd},
      CommandEntry{"save_edited_image_cmd", &bindings::save_edited_image_cmd},
      CommandEntry{"save_pdf_thumbnail_cmd", &bindings::save_pdf_thumbnail_cmd},
      CommandEntry{"transform_image_cmd", &bindings::transform_image_cmd},
      CommandEntry{"try_resolve_pdf_thumbnail_cmd", &bindings::try_resolve_pdf_thumbnail_cmd},
      // Sidecar tool status, licence notices and the SQLite preview.
      CommandEntry{"exiftool_available_cmd", &bindings::exiftool_available_cmd},
      CommandEntry{"ffmpeg_available_cmd", &bindings::ffmpeg_available_cmd},
      CommandEntry{"get_exiftool_status_cmd", &bindings::get_exiftool_status_cmd},
      CommandEntry{"get_ffmpeg_status_cmd", &bindings::get_ffmpeg_status_cmd},
      CommandEntry{"open_exiftool_legal_notices_cmd", &bindings::open_exiftool_legal_notices_cmd},
      CommandEntry{"open_ffmpeg_legal_notices_cmd", &bindings::open_ffmpeg_legal_notices_cmd},
      CommandEntry{"sqlite_preview_list_tables_cmd", &bindings::sqlite_preview_list_tables_cmd},
      CommandEntry{"sqlite_preview_query_table_cmd", &bindings::sqlite_preview_query_table_cmd},
      // Audio tag writes and embedded covers.
      CommandEntry{"get_embedded_audio_cover_cmd", &bindings::get_embedded_audio_cover_cmd},
      // File metadata, its lanes and its disk cache.
      CommandEntry{"clear_metadata_disk_cache_cmd", &bindings::clear_metadata_disk_cache_cmd},
      CommandEntry{"get_file_metadata_cmd", &bindings::get_file_metadata_cmd},
      CommandEntry{"get_metadata_lane_metrics_cmd", &bindings::get_metadata_lane_metrics_cmd},
      CommandEntry{"write_audio_tags_cmd", &bindings::write_audio_tags_cmd},
      CommandEntry{"get_media_stream_kind_cmd", &bindings::get_media_stream_kind_cmd},
      // Camera RAW and audio playback proxies.
      CommandEntry{"get_audio_playback_proxy_cmd", &bindings::get_audio_playback_proxy_cmd},
      CommandEntry{"get_or_create_raw_proxy_cmd", &bindings::get_or_create_raw_proxy_cmd},
      // External image import.
      CommandEntry{"download_external_image_cmd", &bindings::download_external_image_cmd},
      CommandEntry{"save_external_image_bytes_cmd", &bindings::save_external_image_bytes_cmd},
      // File contents and the explorer's small file commands.
      CommandEntry{"read_text_file_cmd", &bindings::read_text_file_cmd},
      CommandEntry{"read_binary_file_cmd", &bindings::read_binary_file_cmd},
      CommandEntry{"read_markdown_file_cmd", &bindings::read_markdown_file_cmd},
      CommandEntry{"read_text_thumbnail_prefix_cmd", &bindings::read_text_thumbnail_prefix_cmd},
      CommandEntry{"read_binary_thumbnail_prefix_cmd", &bindings::read_binary_thumbnail_prefix_cmd},
      CommandEntry{"read_plugin_text_file_cmd", &bindings::read_plugin_text_file_cmd},
      CommandEntry{"read_plugin_binary_file_cmd", &bindings::read_plugin_binary_file_cmd},
      CommandEntry{"write_text_file_cmd", &bindings::write_text_file_cmd},
      CommandEntry{"write_binary_file_cmd", &bindings::write_binary_file_cmd},
      CommandEntry{"write_plugin_text_file_cmd", &bindings::write_plugin_text_file_cmd},
      CommandEntry{"write_plugin_binary_file_cmd", &bindings::write_plugin_binary_file_cmd},
      CommandEntry{"autosave_markdown_file_cmd", &bindings::autosave_markdown_file_cmd},
      CommandEntry{"check_conflicts_cmd", &bindings::check_conflicts_cmd},
      CommandEntry{"create_directory_cmd", &bindings::create_directory_cmd},
      // Copy, move, link, trash, flatten and rename.
      CommandEntry{"copy_files_cmd", &bindings::copy_files_cmd},
      CommandEntry{"move_files_cmd", &bindings::move_files_cmd},
      CommandEntry{"symlink_files_cmd", &bindings::symlink_files_cmd},
      CommandEntry{"delete_file_cmd", &bindings::delete_file_cmd},
      CommandEntry{"delete_files_cmd", &bindings::delete_files_cmd},
      CommandEntry{"flatten_directory_cmd", &bindings::flatten_directory_cmd},
      CommandEntry{"rename_path_cmd", &bindings::rename_path_cmd},
      // Bulk rename, folder counts, statistics and scans.
      CommandEntry{"validate_bulk_rename_paths_cmd", &bindings::validate_bulk_rename_paths_cmd},
      CommandEntry{"bulk_rename_paths_cmd", &bindings::bulk_rename_paths_cmd},
      CommandEntry{"get_folder_counts_cmd", &bindings::get_folder_counts_cmd},
      CommandEntry{"get_folder_stats_cmd", &bindings::get_folder_stats_cmd},
      CommandEntry{"cancel_folder_scan_cmd", &bindings::cancel_folder_scan_cmd},
      // Listings, path resolution and file facts.
      CommandEntry{"read_directory", &bindings::read_directory},
      CommandEntry{"read_plugin_directory_cmd", &bindings::read_plugin_directory_cmd},
      CommandEntry{"get_path_entry_cmd", &bindings::get_path_entry_cmd},
      CommandEntry{"read_directory_recursive_cmd", &bindings::read_directory_recursive_cmd},
      CommandEntry{"list_directories_recursive_cmd", &bindings::list_directories_recursive_cmd},
      CommandEntry{"resolve_explorer_directory_cmd", &bindings::resolve_explorer_directory_cmd},
      CommandEntry{"get_paths_link_info_cmd", &bindings::get_paths_link_info_cmd},
      CommandEntry{"stat_file_cmd", &bindings::stat_file_cmd},
      // Directory runtime: open folders and their watches.
      CommandEntry{"open_directory_cmd", &bindings::open_directory_cmd},
      CommandEntry{"release_directory_cmd", &bindings::release_directory_cmd},
      CommandEntry{"watch_directory_cmd", &bindings::watch_directory_cmd},
      CommandEntry{"unwatch_directory_cmd", &bindings::unwatch_directory_cmd},
      // Terminal sessions.
      CommandEntry{"spawn_terminal_cmd", &bindings::spawn_terminal_cmd},
      CommandEntry{"write_terminal_cmd", &bindings::write_terminal_cmd},
      CommandEntry{"resize_terminal_cmd", &bindings::resize_terminal_cmd},
      CommandEntry{"kill_terminal_cmd", &bindings::kill_terminal_cmd},
      // Further main windows and the settings window.
      CommandEntry{"create_new_window_cmd", &bindings::create_new_window_cmd},
      CommandEntry{"open_settings_window_cmd", &bindings::open_settings_window_cmd},
      CommandEntry{"take_settings_navigation_cmd", &bindings::take_settings_navigation_cmd},
      // Community plug-ins: folders and files, enabled and trust state, staged installs.
      CommandEntry{"get_plugins_dir_cmd", &bindings::get_plugins_dir_cmd},
      CommandEntry{"list_installed_plugins_cmd", &bindings::list_installed_plugins_cmd},
      CommandEntry{"read_plugin_file_cmd", &bindings::read_plugin_file_cmd},
      CommandEntry{"read_plugin_manifest_cmd", &bindings::read_plugin_manifest_cmd},
      CommandEntry{"get_plugins_state_cmd", &bindings::get_plugins_state_cmd},
      CommandEntry{"check_plugin_path_cmd", &bindings::check_plugin_path_cmd},
      CommandEntry{"set_plugin_enabled_cmd", &bindings::set_plugin_enabled_cmd},
      CommandEntry{"get_plugin_trust_state_cmd", &bindings::get_plugin_trust_state_cmd},
      CommandEntry{"set_plugin_trust_state_cmd", &bindings::set_plugin_trust_state_cmd},
      CommandEntry{"install_plugin_files_cmd", &bindings::install_plugin_files_cmd},
      CommandEntry{"finalize_plugin_install_cmd", &bindings::finalize_plugin_install_cmd},
      CommandEntry{"rollback_plugin_install_cmd", &bindings::rollback_plugin_install_cmd},
      CommandEntry{"prepare_plugin_uninstall_cmd", &bindings::prepare_plugin_uninstall_cmd},
      CommandEntry{"finalize_plugin_uninstall_cmd", &bindings::finalize_plugin_uninstall_cmd},
      CommandEntry{"rollback_plugin_uninstall_cmd", &bindings::rollback_plugin_uninstall_cmd},
      CommandEntry{"uninstall_plugin_cmd", &bindings::uninstall_plugin_cmd},
      // Web-browser views and link previews.
      CommandEntry{"create_web_browser_webview_cmd", &bindings::create_web_browser_webview_cmd},
      CommandEntry{"set_web_browser_webview_bounds_cmd", &bindings::set_web_browser_webview_bounds_cmd},
      CommandEntry{"navigate_web_browser_webview_cmd", &bindings::navigate_web_browser_webview_cmd},
      CommandEntry{"web_browser_go_back_cmd", &bindings::web_browser_go_back_cmd},
      CommandEntry{"web_browser_go_forward_cmd", &bindings::web_browser_go_forward_cmd},
      CommandEntry{"web_browser_reload_cmd", &bindings::web_browser_reload_cmd},
      CommandEntry{"destroy_web_browser_webview_cmd", &bindings::destroy_web_browser_webview_cmd},
      CommandEntry{"fetch_link_preview_cmd", &bindings::fetch_link_preview_cmd},
      CommandEntry{"fetch_remote_image_cmd", &bindings::fetch_remote_image_cmd},
      // The settings window's debug report.
      CommandEntry{"get_debug_info_cmd", &bindings::get_debug_info_cmd},
      // The plug-in database: statements, owner-token transactions and migration reports.
      CommandEntry{"plugin_database_host_token_cmd", &bindings::plugin_database_host_token_cmd},
      CommandEntry{"plugin_database_begin_cmd", &bindings::plugin_database_begin_cmd},
      CommandEntry{"plugin_database_finish_cmd", &bindings::plugin_database_finish_cmd},
      CommandEntry{"plugin_database_execute_cmd", &bindings::plugin_database_execute_cmd},
      CommandEntry{"plugin_database_select_cmd", &bindings::plugin_database_select_cmd},
      CommandEntry{"report_plugin_database_migration_cmd", &bindings::report_plugin_database_migration_cmd},
      // Archives: preview, password test, extraction and creation.
      CommandEntry{"get_archive_preview_cmd", &bindings::get_archive_preview_cmd},
      CommandEntry{"archive_needs_password_cmd", &bindings::archive_needs_password_cmd},
      CommandEntry{"extract_archive_cmd", &bindings::extract_archive_cmd},
      CommandEntry{"compress_cmd", &bindings::compress_cmd},
      // macOS disk images and application bundles.
      CommandEntry{"mount_dmg_cmd", &bindings::mount_dmg_cmd},
      CommandEntry{"unmount_dmg_cmd", &bindings::unmount_dmg_cmd},
      CommandEntry{"get_dmg_app_info_cmd", &bindings::get_dmg_app_info_cmd},
      CommandEntry{"install_dmg_app_cmd", &bindings::install_dmg_app_cmd},
      CommandEntry{"get_dmg_thumbnail_cmd", &bindings::get_dmg_thumbnail_cmd},
      CommandEntry{"get_macos_app_metadata_cmd", &bindings::get_macos_app_metadata_cmd},
      CommandEntry{"get_macos_app_related_files_cmd", &bindings::get_macos_app_related_files_cmd},
      CommandEntry{"uninstall_macos_app_cmd", &bindings::uninstall_macos_app_cmd},
      // Invalidation of a property's derived (formula and rollup) cells.
      CommandEntry{"invalidate_derived_for_property_cmd", &bindings::invalidate_derived_for_property_cmd},
      CommandEntry{"invalidate_rollups_for_property_cmd", &bindings::invalidate_rollups_for_property_cmd},
      // Network bookmarks of the navigation pane.
      CommandEntry{"list_network_bookmarks_cmd", &bindings::list_network_bookmarks_cmd},
      CommandEntry{"upsert_network_bookmark_cmd", &bindings::upsert_network_bookmark_cmd},
      CommandEntry{"rename_network_bookmark_cmd", &bindings::rename_network_bookmark_cmd},
      CommandEntry{"delete_network_bookmark_cmd", &bindings::delete_network_bookmark_cmd},
      // Global tags of the profile.
      CommandEntry{"list_global_tags_cmd", &bindings::list_global_tags_cmd},
      CommandEntry{"upsert_global_tag_cmd", &bindings::upsert_global_tag_cmd},
      CommandEntry{"retire_global_tag_cmd", &bindings::retire_global_tag_cmd},
      // Folder registry: portable bundle inspection, the developer flag and relocation.
      CommandEntry{"inspect_portable_workspace_cmd", &bindings::inspect_portable_workspace_cmd},
      CommandEntry{"set_workspace_developer_hidden_cmd", &bindings::set_workspace_developer_hidden_cmd},
      CommandEntry{"relocate_folder_path_cmd", &bindings::relocate_folder_path_cmd},
      // Member catalog reconciles: waited for, or asked for in the background.
      CommandEntry{"reconcile_workspace_cmd", &bindings::reconcile_workspace_cmd},
      CommandEntry{"queue_workspace_reconcile_cmd", &bindings::queue_workspace_reconcile_cmd},
      // Folder presentation: header flags, scope saved views and Details column layouts.
      CommandEntry{"inspect_folder_presentation_cmd", &bindings::inspect_folder_presentation_cmd},
      CommandEntry{"set_folder_header_hidden_cmd", &bindings::set_folder_header_hidden_cmd},
      CommandEntry{"get_scope_saved_views_cmd", &bindings::get_scope_saved_views_cmd},
      CommandEntry{"set_scope_saved_views_cmd", &bindings::set_scope_saved_views_cmd},
      CommandEntry{"upsert_scope_saved_view_cmd", &bindings::upsert_scope_saved_view_cmd},
      CommandEntry{"delete_scope_saved_view_cmd", &bindings::delete_scope_saved_view_cmd},
      CommandEntry{"get_directory_column_layout_cmd", &bindings::get_directory_column_layout_cmd},
      CommandEntry{"set_directory_column_layout_cmd", &bindings::set_directory_column_layout_cmd},
      // File search, its cancellation, and Workspace discovery under the home folder.
      CommandEntry{"search_files_cmd", &bindings::search_files_cmd},
      CommandEntry{"search_cancel_cmd", &bindings::search_cancel_cmd},
      CommandEntry{"discover_workspaces_under_home_cmd", &bindings::discover_workspaces_under_home_cmd},
      // Workspace data: cells, notes and the open snapshot.
      CommandEntry{"get_workspace_cells_cmd", &bindings::get_workspace_cells_cmd},
      CommandEntry{"get_file_note_autosave_cmd", &bindings::get_file_note_autosave_cmd},
      CommandEntry{"autosave_file_note_cmd", &bindings::autosave_file_note_cmd},
      CommandEntry{"get_workspace_open_snapshot_cmd", &bindings::get_workspace_open_snapshot_cmd},
      // Workspace detection, the folder summaries and folder observation.
      CommandEntry{"is_workspace_cmd", &bindings::is_workspace_cmd},
      CommandEntry{"list_workspace_folder_summaries_cmd", &bindings::list_workspace_folder_summaries_cmd},
      CommandEntry{"observe_folder_cmd", &bindings::observe_folder_cmd},
      CommandEntry{"release_folder_observe_cmd", &bindings::release_folder_observe_cmd},
      // Workspace lifecycle transitions and storage modes.
      CommandEntry{"open_workspace_as_copy_cmd", &bindings::open_workspace_as_copy_cmd},
      CommandEntry{"mark_workspace_missing_cmd", &bindings::mark_workspace_missing_cmd},
      CommandEntry{"locate_missing_workspace_cmd", &bindings::locate_missing_workspace_cmd},
      CommandEntry{"forget_missing_portable_workspace_cmd", &bindings::forget_missing_portable_workspace_cmd},
      CommandEntry{"remove_workspace_cmd", &bindings::remove_workspace_cmd},
      CommandEntry{"cleanup_missing_workspaces_cmd", &bindings::cleanup_missing_workspaces_cmd},
      CommandEntry{"store_workspace_in_home_cmd", &bindings::store_workspace_in_home_cmd},
      CommandEntry{"make_workspace_portable_cmd", &bindings::make_workspace_portable_cmd},
      // The cross-workspace property browser.
      CommandEntry{"get_property_browser_projection_cmd", &bindings::get_property_browser_projection_cmd},
      // Wiki links and relation targets across the registered Workspace Folders.
      CommandEntry{"search_wiki_links_cmd", &bindings::search_wiki_links_cmd},
      CommandEntry{"resolve_wiki_link_cmd", &bindings::resolve_wiki_link_cmd},
      CommandEntry{"search_relation_targets_cmd", &bindings::search_relation_targets_cmd},
      // Workspace creation and health, property definitions and options, Relation values.
      CommandEntry{"preview_missing_workspace_cleanup_cmd", &bindings::preview_missing_workspace_cleanup_cmd},
      CommandEntry{"init_workspace_cmd", &bindings::init_workspace_cmd},
      CommandEntry{"get_workspace_id_cmd", &bindings::get_workspace_id_cmd},
      CommandEntry{"get_workspace_storage_mode_cmd", &bindings::get_workspace_storage_mode_cmd},
      CommandEntry{"resolve_workspace_nav_context_cmd", &bindings::resolve_workspace_nav_context_cmd},
      CommandEntry{"create_property_cmd", &bindings::create_property_cmd},
      CommandEntry{"update_property_cmd", &bindings::update_property_cmd},
      CommandEntry{"delete_property_cmd", &bindings::delete_property_cmd},
      CommandEntry{"reorder_properties_cmd", &bindings::reorder_properties_cmd},
      CommandEntry{"get_properties_cmd", &bindings::get_properties_cmd},
      CommandEntry{"add_property_option_cmd", &bindings::add_property_option_cmd},
      CommandEntry{"update_property_option_cmd", &bindings::update_property_option_cmd},
      CommandEntry{"delete_property_option_cmd", &bindings::delete_property_option_cmd},
      CommandEntry{"reorder_property_options_cmd", &bindings::reorder_property_options_cmd},
      CommandEntry{"update_formula_property_cmd", &bindings::update_formula_property_cmd},
      CommandEntry{"set_file_relations_cmd", &bindings::set_file_relations_cmd},
      CommandEntry{"get_file_relations_cmd", &bindings::get_file_relations_cmd},
      CommandEntry{"get_all_file_relations_cmd", &bindings::get_all_file_relations_cmd},
      CommandEntry{"create_relation_property_cmd", &bindings::create_relation_property_cmd},
      CommandEntry{"convert_relation_to_two_way_cmd", &bindings::convert_relation_to_two_way_cmd},
      CommandEntry{"change_two_way_relation_cmd", &bindings::change_two_way_relation_cmd},
      // Workspace store: values and folder tags, schema, page and saved views, notes, backlinks,
      // listings and membership.
      CommandEntry{"get_all_property_values_cmd", &bindings::get_all_property_values_cmd},
      CommandEntry{"get_file_property_value_cmd", &bindings::get_file_property_value_cmd},
      CommandEntry{"get_all_file_property_values_cmd", &bindings::get_all_file_property_values_cmd},
      CommandEntry{"get_workspace_property_values_batch_cmd", &bindings::get_workspace_property_values_batch_cmd},
      CommandEntry{"set_file_property_value_cmd", &bindings::set_file_property_value_cmd},
      CommandEntry{"clear_file_property_value_cmd", &bindings::clear_file_property_value_cmd},
      CommandEntry{"set_file_property_values_atomic_cmd", &bindings::set_file_property_values_atomic_cmd},
      CommandEntry{"set_workspace_folder_tags_cmd", &bindings::set_workspace_folder_tags_cmd},
      CommandEntry{"get_workspace_schema_cmd", &bindings::get_workspace_schema_cmd},
      CommandEntry{"get_saved_views_cmd", &bindings::get_saved_views_cmd},
      CommandEntry{"save_workspace_schema_cmd", &bindings::save_workspace_schema_cmd},
      CommandEntry{"save_workspace_view_cmd", &bindings::save_workspace_view_cmd},
      CommandEntry{"reorder_saved_views_cmd", &bindings::reorder_saved_views_cmd},
      CommandEntry{"delete_workspace_view_cmd", &bindings::delete_workspace_view_cmd},
      CommandEntry{"update_workspace_page_config_cmd", &bindings::update_workspace_page_config_cmd},
      CommandEntry{"get_file_note_cmd", &bindings::get_file_note_cmd},
      CommandEntry{"set_file_note_cmd", &bindings::set_file_note_cmd},
      CommandEntry{"get_noted_file_ids_cmd", &bindings::get_noted_file_ids_cmd},
      CommandEntry{"get_backlinks_cmd", &bindings::get_backlinks_cmd},
      CommandEntry{"get_workspace_files_cmd", &bindings::get_workspace_files_cmd},
      CommandEntry{"get_workspace_files_brief_cmd", &bindings::get_workspace_files_brief_cmd},
      CommandEntry{"get_workspace_files_for_dir_cmd", &bindings::get_workspace_files_for_dir_cmd},
      CommandEntry{"add_file_to_workspace_cmd", &bindings::add_file_to_workspace_cmd},
      // Repository and game facts: git status, package.json, languages and Steam games.
      CommandEntry{"get_package_info_cmd", &bindings::get_package_info_cmd},
      CommandEntry{"get_git_info_cmd", &bindings::get_git_info_cmd},
      CommandEntry{"get_repo_languages_cmd", &bindings::get_repo_languages_cmd},
      CommandEntry{"get_steam_game_preview_cmd", &bindings::get_steam_game_preview_cmd},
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
  if (const auto* body = std::get_if<nlohmann::json>(&request.body)) {
    if (auto texts = long_argument_texts(*body); !texts.empty()) {
      request.reply = shortening_quotes(std::move(request.reply), std::move(texts));
    }
  }
  if (request.headers.get(kPluginHeader)) {
    guard_plugin_call(std::move(request), binding);
    return true;
  }
  binding(std::move(request));
  return true;
}

}  // namespace quorex::commands
