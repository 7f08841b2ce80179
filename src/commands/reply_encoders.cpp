/*
 * Turns each command's result into JSON reply text. Most encoders hand their value to encoded,
 * which relies on the type's own JSON writer; lists whose record has a separately named writer go
 * through encoded_list. The rest drive a json::Writer by hand, because a nested writer can fail or
 * because the value produces its entries while being written. In those, a failure returns at once
 * and the partly written text is dropped with the local writer, so a caller gets either a whole
 * reply or an error.
 */
#include "commands/reply_encoders.h"

#include <utility>

namespace quorex::commands {

namespace {

// A record or list written through its own writer; the value is released on return.
template <class T>
Result<std::string> encoded(T value) {
  return json::to_json(value);
}

// A list whose elements are written by the named writer of their record.
template <class T, class Serialize>
Result<std::string> encoded_list(std::vector<T> values, Serialize serialize) {
  // An empty list still gives "[]", since the brackets are written outside the loop. The return
  // value of serialize is not looked at, so a writer that can fail belongs in a loop with QX_TRY,
  // as in encode_global_tags_reply.
  json::Writer w;
  w.begin_array();
  for (const auto& value : values) serialize(w, value);
  w.end_array();
  // take is called on an rvalue because it ends the writer's use; nothing may be written to w
  // afterwards.
  return std::move(w).take();
}

// The `candidates` member: "[", each candidate with "," between them, "]"; the first candidate
// that fails ends the writing.
Status write_json_field_wiki_link_candidates(json::Writer& w, const std::vector<workspace::WikiLinkCandidate>& candidates) {
  // Must be called while an object is open in w, since it writes a key and then its value. On
  // failure the array is left open, so the caller has to give up the whole text.
  w.key("candidates");
  w.begin_array();
  for (const auto& candidate : candidates) QX_TRY_VOID(json::write_with(w, candidate));
  w.end_array();
  return {};
}

}  // namespace

Result<std::string> encode_folder_thumbnail_reply(media::FolderThumbnailResult value) {
  return encoded(std::move(value));
}
Result<std::string> encode_search_files_reply(search::SearchFilesResult value) { return encoded(std::move(value)); }
Result<std::string> encode_portable_workspace_inspection_reply(folder_store::PortableWorkspaceInspection value) {
  return encoded(std::move(value));
}
Result<std::string> encode_plugin_trust_state_reply(services::plugins::PluginTrustState value) {
  return encoded(std::move(value));
}
Result<std::string> encode_plugins_state_reply(services::plugins::PluginsState value) {
  return encoded(std::move(value));
}
// Written by hand so that a failing candidate ends the reply. The members come out in the order
// state, candidates, unavailableWorkspaceIds.
Result<std::string> encode_wiki_link_search_reply(workspace::WikiLinkSearchResult value) {
  json::Writer w;
  w.begin_object();
  w.key("state");
  w.string(value.state);
  QX_TRY_VOID(write_json_field_wiki_link_candidates(w, value.candidates));
  QX_TRY_VOID(json::write_field(w, "unavailableWorkspaceIds", value.unavailableWorkspaceIds));
  w.end_object();
  return std::move(w).take();
}
Result<std::string> encode_wiki_link_resolve_reply(workspace::WikiLinkResolveResult value) {
  return encoded(std::move(value));
}
Result<std::string> encode_relation_target_search_reply(workspace::RelationTargetSearchResult value) {
  return encoded(std::move(value));
}
Result<std::string> encode_link_preview_reply(net::LinkPreview value) { return encoded(std::move(value)); }
Result<std::string> encode_steam_game_preview_reply(steam::SteamGameInfo value) { return encoded(std::move(value)); }
// The projection's writer produces the complete value, so no object or array is opened around it
// here.
Result<std::string> encode_property_browser_projection_reply(workspace::PropertyBrowserProjection value) {
  json::Writer w;
  workspace::write_property_browser_projection(w, value);
  return std::move(w).take();
}
Result<std::string> encode_git_info_reply(repository::GitInfo value) { return encoded(std::move(value)); }
Result<std::string> encode_exiftool_status_reply(metadata::MediaToolStatus value) {
  return encoded(std::move(value));
}
Result<std::string> encode_repo_languages_reply(repository::RepoLanguages value) { return encoded(std::move(value)); }
Result<std::string> encode_folder_presentation_inspection_reply(workspace::FolderStoreSnapshot value) {
  return encoded(std::move(value));
}
Result<std::string> encode_workspace_files_reply(std::vector<workspace::WorkspaceFile> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_workspace_files_brief_reply(std::vector<workspace::FileBrief> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_open_with_handlers_reply(std::vector<open_with::OpenWithHandler> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_drives_reply(std::vector<network_mount::DriveInfo> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_cloud_locations_reply(std::vector<cloud_locations::CloudLocationInfo> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_file_operation_result(std::vector<services::file_ops::FileOperation> value) {
  return encoded(std::move(value));
}
// The element writer is passed by name, so these records are written in the moved-path form
// whatever general JSON writer their type may have.
Result<std::string> encode_flattened_paths_reply(std::vector<services::file_ops::FlattenMove> value) {
  return encoded_list(std::move(value), services::file_ops::serialize_moved_path);
}
Result<std::string> encode_directory_tree_result(std::vector<files::FileEntry> value) {
  return encoded_list(std::move(value), files::serialize_file_entry);
}
// Unlike the overload for a vector, this one opens no array: whatever brackets the text has must
// come from write_entries. A failure while the entries are being written fails the whole reply.
Result<std::string> encode_directory_tree_result(files::FolderListing value) {
  json::Writer w;
  QX_TRY_VOID(value.write_entries(w));
  return std::move(w).take();
}
Result<std::string> encode_directory_list_reply(std::vector<files::DirectoryIndexEntry> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_properties_reply(std::vector<workspace::PropertyDef> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_saved_views_reply(std::vector<workspace::SavedWorkspaceView> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_relation_targets_reply(std::vector<workspace::RelationTarget> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_property_values_batch_reply(std::vector<workspace::WorkspaceCellValue> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_global_tags_reply(std::vector<folder_store::GlobalTagRecord> value) {
  json::Writer w;
  w.begin_array();
  // Each tag is first encoded to its own text and only then handed to the writer, so a failing tag
  // adds nothing of itself to w.
  for (const auto& tag : value) w.written(QX_TRY(folder_store::serialize_global_tag(tag)));
  w.end_array();
  return std::move(w).take();
}
Result<std::string> encode_network_bookmarks_reply(std::vector<folder_store::NetworkBookmark> value) {
  return encoded(std::move(value));
}
Result<std::string> encode_workspace_folder_summaries_reply(std::vector<workspace::WorkspaceFolderSummary> value) {
  return encoded_list(std::move(value), workspace::serialize_workspace_registry_entry);
}
// Takes the rows by reference because they are stepped through, not copied: the caller keeps the
// object, and its position has moved on afterwards. The result type is the plugin store's own, so
// a row failure reaches the caller as that kind of error.
plugin_store::PluginResult<std::string> encode_plugin_database_rows_reply(plugin_store::PluginRows& value) {
  json::Writer w;
  // next is asked before each row is written, so no rows gives "[]"; with two rows it is called
  // three times, the last answer ending the loop.
  w.begin_array();
  while (QX_TRY(value.next())) QX_TRY_VOID(value.write_row(w));
  w.end_array();
  return std::move(w).take();
}
// The plain text goes through the JSON writer to gain its quotes, so the mode local is sent as
// "local" with the quotes included.
Result<std::string> encode_workspace_storage_mode_reply(std::string value) { return encoded(std::move(value)); }
Result<std::string> encode_migration_diagnostics_reply() { return std::string("[]"); }

}  // namespace quorex::commands
