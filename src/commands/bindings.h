#pragma once

// The binding of each command, one unit per command family, gathered by the command table.

#include "shell/request.h"

namespace quorex::commands::bindings {

// Platform facts, version, greeting and the debug-only commands.
void debug_socket_reply_cmd(shell::CommandRequest&& request);
void get_app_version_cmd(shell::CommandRequest&& request);
void get_author_project_root_cmd(shell::CommandRequest&& request);
void get_full_disk_access_status_cmd(shell::CommandRequest&& request);
void get_migration_diagnostics_cmd(shell::CommandRequest&& request);
void get_supported_plugin_api_version_cmd(shell::CommandRequest&& request);
void get_system_fonts_cmd(shell::CommandRequest&& request);
void greet(shell::CommandRequest&& request);
void has_main_window_cmd(shell::CommandRequest&& request);
void is_linux_cmd(shell::CommandRequest&& request);
void is_macos_cmd(shell::CommandRequest&& request);
void open_author_window_cmd(shell::CommandRequest&& request);
void reload_main_window_cmd(shell::CommandRequest&& request);
void resolve_author_path_cmd(shell::CommandRequest&& request);
void take_pending_os_open_cmd(shell::CommandRequest&& request);

// Home folder, state files and window effects.
void apply_window_transparency_cmd(shell::CommandRequest&& request);
void backup_session_state_cmd(shell::CommandRequest&& request);
void get_drag_icon_path_cmd(shell::CommandRequest&& request);
void get_state_file_path_cmd(shell::CommandRequest&& request);
void get_system_paths_cmd(shell::CommandRequest&& request);
void reveal_quorex_home_cmd(shell::CommandRequest&& request);

// Start-up updates and user data.
void run_startup_updates_cmd(shell::CommandRequest&& request);
void record_completed_startup_updates_cmd(shell::CommandRequest&& request);
void reset_user_data_cmd(shell::CommandRequest&& request);

// Layouts, dock arrangement and the app.db backup.
void backup_app_database_cmd(shell::CommandRequest&& request);
void commit_layout_cmd(shell::CommandRequest&& request);
void get_dock_arrangement_cmd(shell::CommandRequest&& request);
void get_layout_snapshot_cmd(shell::CommandRequest&& request);
void get_plugins_db_path_cmd(shell::CommandRequest&& request);
void list_work_environment_catalog_cmd(shell::CommandRequest&& request);
void set_dock_arrangement_cmd(shell::CommandRequest&& request);

// config.toml.
void get_config_cmd(shell::CommandRequest&& request);
void get_config_path_cmd(shell::CommandRequest&& request);
void reveal_config_file_cmd(shell::CommandRequest&& request);
void set_config_cmd(shell::CommandRequest&& request);

// Opens handed over by the capture host, and its registration with the browsers.
void take_pending_capture_open_cmd(shell::CommandRequest&& request);
void register_capture_host_cmd(shell::CommandRequest&& request);

// Drives and cloud folders.
void get_drives_cmd(shell::CommandRequest&& request);
void get_cloud_locations_cmd(shell::CommandRequest&& request);
void eject_volume_cmd(shell::CommandRequest&& request);

// Open-with handlers and their probe files.
void get_open_with_handlers_cmd(shell::CommandRequest&& request);
void open_path_with_handler_cmd(shell::CommandRequest&& request);
void ensure_open_with_probe_cmd(shell::CommandRequest&& request);

// Network shares: mount and disconnect.
void mount_network_share_cmd(shell::CommandRequest&& request);
void disconnect_network_share_cmd(shell::CommandRequest&& request);

// Drive change events.
void debug_emit_drives_changed_cmd(shell::CommandRequest&& request);

// Thumbnails, DDS previews, program icons, image edits and the Artifact Cache's reset.
void clear_thumbnails_cache_cmd(shell::CommandRequest&& request);
void prepare_image_thumbnails_cmd(shell::CommandRequest&& request);
void convert_image_cmd(shell::CommandRequest&& request);
void crop_image_cmd(shell::CommandRequest&& request);
void decode_dds_cmd(shell::CommandRequest&& request);
void get_app_icon_cmd(shell::CommandRequest&& request);
void get_folder_thumbnail_cmd(shell::CommandRequest&& request);
void get_image_thumbnail_cmd(shell::CommandRequest&& request);
void get_video_thumbnail_cmd(shell::CommandRequest&& request);
void resize_image_cmd(shell::CommandRequest&& request);
void save_edited_image_cmd(shell::CommandRequest&& request);
void transform_image_cmd(shell::CommandRequest&& request);
void get_image_thumbnails_cmd(shell::CommandRequest&& request);
void save_pdf_thumbnail_cmd(shell::CommandRequest&& request);
void try_resolve_pdf_thumbnail_cmd(shell::CommandRequest&& request);

// Sidecar tool status, licence notices and the SQLite preview.
void exiftool_available_cmd(shell::CommandRequest&& request);
void ffmpeg_available_cmd(shell::CommandRequest&& request);
void get_exiftool_status_cmd(shell::CommandRequest&& request);
void get_ffmpeg_status_cmd(shell::CommandRequest&& request);
void open_exiftool_legal_notices_cmd(shell::CommandRequest&& request);
void open_ffmpeg_legal_notices_cmd(shell::CommandRequest&& request);
void sqlite_preview_list_tables_cmd(shell::CommandRequest&& request);
void sqlite_preview_query_table_cmd(shell::CommandRequest&& request);

// Audio tag writes and embedded covers.
void get_embedded_audio_cover_cmd(shell::CommandRequest&& request);
void get_file_metadata_cmd(shell::CommandRequest&& request);
void get_metadata_lane_metrics_cmd(shell::CommandRequest&& request);
void clear_metadata_disk_cache_cmd(shell::CommandRequest&& request);
void write_audio_tags_cmd(shell::CommandRequest&& request);
void get_media_stream_kind_cmd(shell::CommandRequest&& request);

// Camera RAW and audio playback proxies.
void get_audio_playback_proxy_cmd(shell::CommandRequest&& request);
void get_or_create_raw_proxy_cmd(shell::CommandRequest&& request);

// External image import.
void download_external_image_cmd(shell::CommandRequest&& request);
void fetch_remote_image_cmd(shell::CommandRequest&& request);
void save_external_image_bytes_cmd(shell::CommandRequest&& request);

// File contents and the explorer's small file commands.
void read_text_file_cmd(shell::CommandRequest&& request);
void read_binary_file_cmd(shell::CommandRequest&& request);
void read_markdown_file_cmd(shell::CommandRequest&& request);
void read_text_thumbnail_prefix_cmd(shell::CommandRequest&& request);
void read_binary_thumbnail_prefix_cmd(shell::CommandRequest&& request);
void read_plugin_text_file_cmd(shell::CommandRequest&& request);
void read_plugin_binary_file_cmd(shell::CommandRequest&& request);
void write_text_file_cmd(shell::CommandRequest&& request);
void write_binary_file_cmd(shell::CommandRequest&& request);
void write_plugin_text_file_cmd(shell::CommandRequest&& request);
void write_plugin_binary_file_cmd(shell::CommandRequest&& request);
void autosave_markdown_file_cmd(shell::CommandRequest&& request);
void check_conflicts_cmd(shell::CommandRequest&& request);
void create_directory_cmd(shell::CommandRequest&& request);

// Copy, move, link, trash, flatten and rename.
void copy_files_cmd(shell::CommandRequest&& request);
void move_files_cmd(shell::CommandRequest&& request);
void symlink_files_cmd(shell::CommandRequest&& request);
void delete_file_cmd(shell::CommandRequest&& request);
void delete_files_cmd(shell::CommandRequest&& request);
void flatten_directory_cmd(shell::CommandRequest&& request);
void rename_path_cmd(shell::CommandRequest&& request);

// Bulk rename, folder counts, statistics and scans.
void validate_bulk_rename_paths_cmd(shell::CommandRequest&& request);
void bulk_rename_paths_cmd(shell::CommandRequest&& request);
void get_folder_counts_cmd(shell::CommandRequest&& request);
void get_folder_stats_cmd(shell::CommandRequest&& request);
void cancel_folder_scan_cmd(shell::CommandRequest&& request);

// Listings, path resolution and file facts.
void read_directory(shell::CommandRequest&& request);
void read_plugin_directory_cmd(shell::CommandRequest&& request);
void get_path_entry_cmd(shell::CommandRequest&& request);
void read_directory_recursive_cmd(shell::CommandRequest&& request);
void list_directories_recursive_cmd(shell::CommandRequest&& request);
void resolve_explorer_directory_cmd(shell::CommandRequest&& request);
void get_paths_link_info_cmd(shell::CommandRequest&& request);
void stat_file_cmd(shell::CommandRequest&& request);

// Directory runtime: open folders and their watches.
void open_directory_cmd(shell::CommandRequest&& request);
void release_directory_cmd(shell::CommandRequest&& request);
void watch_directory_cmd(shell::CommandRequest&& request);
void unwatch_directory_cmd(shell::CommandRequest&& request);

// Terminal sessions.
void spawn_terminal_cmd(shell::CommandRequest&& request);
void write_terminal_cmd(shell::CommandRequest&& request);
void resize_terminal_cmd(shell::CommandRequest&& request);
void kill_terminal_cmd(shell::CommandRequest&& request);

// Further main windows and the settings window.
void create_new_window_cmd(shell::CommandRequest&& request);
void open_settings_window_cmd(shell::CommandRequest&& request);
void take_settings_navigation_cmd(shell::CommandRequest&& request);

// Web-browser views and link previews.
void create_web_browser_webview_cmd(shell::CommandRequest&& request);
void set_web_browser_webview_bounds_cmd(shell::CommandRequest&& request);
void navigate_web_browser_webview_cmd(shell::CommandRequest&& request);
void web_browser_go_back_cmd(shell::CommandRequest&& request);
void web_browser_go_forward_cmd(shell::CommandRequest&& request);
void web_browser_reload_cmd(shell::CommandRequest&& request);
void destroy_web_browser_webview_cmd(shell::CommandRequest&& request);
void fetch_link_preview_cmd(shell::CommandRequest&& request);

// The settings window's debug report.
void get_debug_info_cmd(shell::CommandRequest&& request);

// The plug-in database: statements, owner-token transactions and migration reports.
void plugin_database_host_token_cmd(shell::CommandRequest&& request);
void plugin_database_begin_cmd(shell::CommandRequest&& request);
void plugin_database_finish_cmd(shell::CommandRequest&& request);
void plugin_database_execute_cmd(shell::CommandRequest&& request);
void plugin_database_select_cmd(shell::CommandRequest&& request);
void report_plugin_database_migration_cmd(shell::CommandRequest&& request);

// Community plug-ins: folders and files, enabled and trust state, staged installs.
void get_plugins_dir_cmd(shell::CommandRequest&& request);
void list_installed_plugins_cmd(shell::CommandRequest&& request);
void read_plugin_file_cmd(shell::CommandRequest&& request);
void read_plugin_manifest_cmd(shell::CommandRequest&& request);
void check_plugin_path_cmd(shell::CommandRequest&& request);
void get_plugins_state_cmd(shell::CommandRequest&& request);
void set_plugin_enabled_cmd(shell::CommandRequest&& request);
void get_plugin_trust_state_cmd(shell::CommandRequest&& request);
void set_plugin_trust_state_cmd(shell::CommandRequest&& request);
void install_plugin_files_cmd(shell::CommandRequest&& request);
void finalize_plugin_install_cmd(shell::CommandRequest&& request);
void rollback_plugin_install_cmd(shell::CommandRequest&& request);
void prepare_plugin_uninstall_cmd(shell::CommandRequest&& request);
void finalize_plugin_uninstall_cmd(shell::CommandRequest&& request);
void rollback_plugin_uninstall_cmd(shell::CommandRequest&& request);
void uninstall_plugin_cmd(shell::CommandRequest&& request);

// Archives: preview, password test, extraction and creation.
void get_archive_preview_cmd(shell::CommandRequest&& request);
void archive_needs_password_cmd(shell::CommandRequest&& request);
void extract_archive_cmd(shell::CommandRequest&& request);
void compress_cmd(shell::CommandRequest&& request);

// macOS disk images and application bundles.
void mount_dmg_cmd(shell::CommandRequest&& request);
void unmount_dmg_cmd(shell::CommandRequest&& request);
void get_dmg_app_info_cmd(shell::CommandRequest&& request);
void install_dmg_app_cmd(shell::CommandRequest&& request);
void get_dmg_thumbnail_cmd(shell::CommandRequest&& request);
void get_macos_app_metadata_cmd(shell::CommandRequest&& request);
void get_macos_app_related_files_cmd(shell::CommandRequest&& request);
void uninstall_macos_app_cmd(shell::CommandRequest&& request);

// Invalidation of a property's derived (formula and rollup) cells.
void invalidate_derived_for_property_cmd(shell::CommandRequest&& request);
void invalidate_rollups_for_property_cmd(shell::CommandRequest&& request);

// Network bookmarks of the navigation pane.
void list_network_bookmarks_cmd(shell::CommandRequest&& request);
void upsert_network_bookmark_cmd(shell::CommandRequest&& request);
void rename_network_bookmark_cmd(shell::CommandRequest&& request);
void delete_network_bookmark_cmd(shell::CommandRequest&& request);

// Global tags of the profile.
void list_global_tags_cmd(shell::CommandRequest&& request);
void upsert_global_tag_cmd(shell::CommandRequest&& request);
void retire_global_tag_cmd(shell::CommandRequest&& request);

// Folder registry: portable bundle inspection, the developer flag and relocation.
void inspect_portable_workspace_cmd(shell::CommandRequest&& request);
void set_workspace_developer_hidden_cmd(shell::CommandRequest&& request);
void relocate_folder_path_cmd(shell::CommandRequest&& request);

// Member catalog reconciles: waited for, or asked for in the background.
void reconcile_workspace_cmd(shell::CommandRequest&& request);
void queue_workspace_reconcile_cmd(shell::CommandRequest&& request);

// Folder presentation: header flags, scope saved views and Details column layouts.
void inspect_folder_presentation_cmd(shell::CommandRequest&& request);
void set_folder_header_hidden_cmd(shell::CommandRequest&& request);
void get_scope_saved_views_cmd(shell::CommandRequest&& request);
void set_scope_saved_views_cmd(shell::CommandRequest&& request);
void upsert_scope_saved_view_cmd(shell::CommandRequest&& request);
void delete_scope_saved_view_cmd(shell::CommandRequest&& request);
void get_directory_column_layout_cmd(shell::CommandRequest&& request);
void set_directory_column_layout_cmd(shell::CommandRequest&& request);

// File search, its cancellation, and the discovery of Workspace Folders under the home folder.
void search_files_cmd(shell::CommandRequest&& request);
void search_cancel_cmd(shell::CommandRequest&& request);
void discover_workspaces_under_home_cmd(shell::CommandRequest&& request);
// Workspace data: cells, notes, the open snapshot, detection and summaries, observation,
// lifecycle and storage modes, the property browser, wiki links and relation targets.
void get_workspace_cells_cmd(shell::CommandRequest&& request);
void get_file_note_autosave_cmd(shell::CommandRequest&& request);
void autosave_file_note_cmd(shell::CommandRequest&& request);
void get_workspace_open_snapshot_cmd(shell::CommandRequest&& request);
void is_workspace_cmd(shell::CommandRequest&& request);
void list_workspace_folder_summaries_cmd(shell::CommandRequest&& request);
void observe_folder_cmd(shell::CommandRequest&& request);
void release_folder_observe_cmd(shell::CommandRequest&& request);
void open_workspace_as_copy_cmd(shell::CommandRequest&& request);
void mark_workspace_missing_cmd(shell::CommandRequest&& request);
void locate_missing_workspace_cmd(shell::CommandRequest&& request);
void forget_missing_portable_workspace_cmd(shell::CommandRequest&& request);
void remove_workspace_cmd(shell::CommandRequest&& request);
void cleanup_missing_workspaces_cmd(shell::CommandRequest&& request);
void store_workspace_in_home_cmd(shell::CommandRequest&& request);
void make_workspace_portable_cmd(shell::CommandRequest&& request);
void get_property_browser_projection_cmd(shell::CommandRequest&& request);
void search_wiki_links_cmd(shell::CommandRequest&& request);
void resolve_wiki_link_cmd(shell::CommandRequest&& request);
void search_relation_targets_cmd(shell::CommandRequest&& request);
// Workspace creation and health, property definitions and options, Relation values.
void preview_missing_workspace_cleanup_cmd(shell::CommandRequest&& request);
void init_workspace_cmd(shell::CommandRequest&& request);
void get_workspace_id_cmd(shell::CommandRequest&& request);
void get_workspace_storage_mode_cmd(shell::CommandRequest&& request);
void resolve_workspace_nav_context_cmd(shell::CommandRequest&& request);
void create_property_cmd(shell::CommandRequest&& request);
void update_property_cmd(shell::CommandRequest&& request);
void delete_property_cmd(shell::CommandRequest&& request);
void reorder_properties_cmd(shell::CommandRequest&& request);
void get_properties_cmd(shell::CommandRequest&& request);
void add_property_option_cmd(shell::CommandRequest&& request);
void update_property_option_cmd(shell::CommandRequest&& request);
void delete_property_option_cmd(shell::CommandRequest&& request);
void reorder_property_options_cmd(shell::CommandRequest&& request);
void update_formula_property_cmd(shell::CommandRequest&& request);
void set_file_relations_cmd(shell::CommandRequest&& request);
void get_file_relations_cmd(shell::CommandRequest&& request);
void get_all_file_relations_cmd(shell::CommandRequest&& request);
void create_relation_property_cmd(shell::CommandRequest&& request);
void convert_relation_to_two_way_cmd(shell::CommandRequest&& request);
void change_two_way_relation_cmd(shell::CommandRequest&& request);
// Workspace store: values and folder tags, schema, page and saved views, notes, backlinks,
// listings and membership.
void get_all_property_values_cmd(shell::CommandRequest&& request);
void get_file_property_value_cmd(shell::CommandRequest&& request);
void get_all_file_property_values_cmd(shell::CommandRequest&& request);
void get_workspace_property_values_batch_cmd(shell::CommandRequest&& request);
void set_file_property_value_cmd(shell::CommandRequest&& request);
void clear_file_property_value_cmd(shell::CommandRequest&& request);
void set_file_property_values_atomic_cmd(shell::CommandRequest&& request);
void set_workspace_folder_tags_cmd(shell::CommandRequest&& request);
void get_workspace_schema_cmd(shell::CommandRequest&& request);
void get_saved_views_cmd(shell::CommandRequest&& request);
void save_workspace_schema_cmd(shell::CommandRequest&& request);
void save_workspace_view_cmd(shell::CommandRequest&& request);
void reorder_saved_views_cmd(shell::CommandRequest&& request);
void delete_workspace_view_cmd(shell::CommandRequest&& request);
void update_workspace_page_config_cmd(shell::CommandRequest&& request);
void get_file_note_cmd(shell::CommandRequest&& request);
void set_file_note_cmd(shell::CommandRequest&& request);
void get_noted_file_ids_cmd(shell::CommandRequest&& request);
void get_backlinks_cmd(shell::CommandRequest&& request);
void get_workspace_files_cmd(shell::CommandRequest&& request);
void get_workspace_files_brief_cmd(shell::CommandRequest&& request);
void get_workspace_files_for_dir_cmd(shell::CommandRequest&& request);
void add_file_to_workspace_cmd(shell::CommandRequest&& request);
// Repository and game facts: git status, package.json, languages and Steam games.
void get_package_info_cmd(shell::CommandRequest&& request);
void get_git_info_cmd(shell::CommandRequest&& request);
void get_repo_languages_cmd(shell::CommandRequest&& request);
void get_steam_game_preview_cmd(shell::CommandRequest&& request);

}  // namespace quorex::commands::bindings
