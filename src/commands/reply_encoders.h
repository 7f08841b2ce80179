#pragma once

// The encoders of the commands' result values: each takes the value, writes the reply text in
// one pass into one buffer and gives it, or the failure of a nested writer. Records owned by
// other units are written by their own writers.

#include <string>
#include <vector>

#include "core/result.h"
#include "folder_store/global_tags.h"
#include "folder_store/network_bookmarks.h"
#include "folder_store/portable_inspection.h"
#include "formula/evaluation_result.h"
#include "plugin_store/plugin_statements.h"
#include "services/cloud_locations/cloud_locations.h"
#include "services/file_ops/flatten.h"
#include "services/file_ops/operation_result.h"
#include "services/files/directory_listing.h"
#include "services/files/file_entry.h"
#include "services/files/recursive_listing.h"
#include "services/media/folder_thumbnail.h"
#include "services/metadata/media_tool_status.h"
#include "services/net/link_preview.h"
#include "services/network_mount/drive_list.h"
#include "services/open_with/open_with.h"
#include "services/plugins/plugin_state_records.h"
#include "services/repository/git_info.h"
#include "services/repository/languages.h"
#include "services/search/search_records.h"
#include "services/steam/library_scan.h"
#include "workspace/model/folder_presentation.h"
#include "workspace/model/property.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"
#include "workspace/model/view.h"
#include "workspace/services/link_search.h"
#include "workspace/services/property_browser.h"

namespace quorex::commands {

Result<std::string> encode_folder_thumbnail_reply(media::FolderThumbnailResult value);
Result<std::string> encode_search_files_reply(search::SearchFilesResult value);
Result<std::string> encode_portable_workspace_inspection_reply(folder_store::PortableWorkspaceInspection value);
Result<std::string> encode_plugin_trust_state_reply(services::plugins::PluginTrustState value);
Result<std::string> encode_plugins_state_reply(services::plugins::PluginsState value);
// `candidates` by write_json_field_wiki_link_candidates: each candidate by its own writer.
Result<std::string> encode_wiki_link_search_reply(workspace::WikiLinkSearchResult value);
Result<std::string> encode_wiki_link_resolve_reply(workspace::WikiLinkResolveResult value);
Result<std::string> encode_relation_target_search_reply(workspace::RelationTargetSearchResult value);
Result<std::string> encode_link_preview_reply(net::LinkPreview value);
Result<std::string> encode_steam_game_preview_reply(steam::SteamGameInfo value);
Result<std::string> encode_property_browser_projection_reply(workspace::PropertyBrowserProjection value);
Result<std::string> encode_git_info_reply(repository::GitInfo value);
Result<std::string> encode_exiftool_status_reply(metadata::MediaToolStatus value);
Result<std::string> encode_repo_languages_reply(repository::RepoLanguages value);
Result<std::string> encode_folder_presentation_inspection_reply(workspace::FolderStoreSnapshot value);
Result<std::string> encode_workspace_files_reply(std::vector<workspace::WorkspaceFile> value);
Result<std::string> encode_workspace_files_brief_reply(std::vector<workspace::FileBrief> value);
Result<std::string> encode_open_with_handlers_reply(std::vector<open_with::OpenWithHandler> value);
Result<std::string> encode_drives_reply(std::vector<network_mount::DriveInfo> value);
Result<std::string> encode_cloud_locations_reply(std::vector<cloud_locations::CloudLocationInfo> value);
Result<std::string> encode_file_operation_result(std::vector<services::file_ops::FileOperation> value);
Result<std::string> encode_flattened_paths_reply(std::vector<services::file_ops::FlattenMove> value);
Result<std::string> encode_directory_tree_result(std::vector<files::FileEntry> value);
// The folder's entries written as they are read.
Result<std::string> encode_directory_tree_result(files::FolderListing value);
Result<std::string> encode_directory_list_reply(std::vector<files::DirectoryIndexEntry> value);
Result<std::string> encode_properties_reply(std::vector<workspace::PropertyDef> value);
Result<std::string> encode_saved_views_reply(std::vector<workspace::SavedWorkspaceView> value);
Result<std::string> encode_relation_targets_reply(std::vector<workspace::RelationTarget> value);
Result<std::string> encode_property_values_batch_reply(std::vector<workspace::WorkspaceCellValue> value);
// Each tag by its own writer; the first tag that fails ends the encoding with its failure.
Result<std::string> encode_global_tags_reply(std::vector<folder_store::GlobalTagRecord> value);
Result<std::string> encode_network_bookmarks_reply(std::vector<folder_store::NetworkBookmark> value);
Result<std::string> encode_workspace_folder_summaries_reply(std::vector<workspace::WorkspaceFolderSummary> value);
// Each row as it is stepped, with "," between them; the rows' own failures (a step, the row and
// byte limits) end the encoding with theirs.
plugin_store::PluginResult<std::string> encode_plugin_database_rows_reply(plugin_store::PluginRows& value);
// "local" or "portable" as a bare JSON string.
Result<std::string> encode_workspace_storage_mode_reply(std::string value);
// Always the empty list.
Result<std::string> encode_migration_diagnostics_reply();

}  // namespace quorex::commands
