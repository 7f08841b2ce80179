/*
 * Answers the folder presentation commands by handing each to one folder store call and shaping
 * the outcome into a reply. Most results go through store_answer, which keeps a store error only
 * as its display text; the two single-view edits return the store's Status directly. Paths, JSON
 * texts and times are passed down as received, and nothing here checks them. The writes take
 * now_ms from their caller instead of reading a clock.
 */
#include "commands/folder_presentation_commands.h"

#include "commands/folder_command.h"
#include "folder_store/folder_presentation_commit.h"
#include "folder_store/scope_presentation.h"
#include "json/record_writing.h"

namespace quorex::commands {

Result<workspace::FolderStoreSnapshot> inspect_folder_presentation_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                       std::string path) {
  return store_answer(folder_store::inspect_folder_presentation(*store, path));
}

Result<JsonText> set_folder_header_hidden_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string path,
                                              std::uint64_t expected_revision, workspace::FolderHeaderMode mode,
                                              bool hidden, std::uint64_t now_ms) {
  // A store error leaves here as its text, so the test below sees only successes, with or without
  // a commit.
  auto commit = QX_TRY(
      store_answer(folder_store::set_folder_header_hidden(*store, path, expected_revision, mode, hidden, now_ms)));
  // No commit is still a success and the reply must be valid JSON, which an empty text would not
  // be.
  if (!commit) return JsonText{"null"};
  return JsonText{json::to_json_text(*commit)};
}

// An empty optional passes through as a success, so the caller can tell it from a failed read.
Result<std::optional<std::string>> get_scope_saved_views_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                             std::string scope_path) {
  return store_answer(folder_store::read_scope_saved_views(*store, scope_path));
}

Status set_scope_saved_views_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                 std::string views_json, std::uint64_t now_ms) {
  return store_answer(folder_store::write_scope_saved_views(*store, scope_path, views_json, now_ms));
}

// Returns the store's Status unwrapped; a store call with an error type of its own would need
// store_answer, as the whole-text write above does.
Status upsert_scope_saved_view_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                   std::string view_json, std::uint64_t now_ms) {
  return folder_store::upsert_scope_saved_view(*store, scope_path, view_json, now_ms);
}

Status delete_scope_saved_view_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                   std::string view_id, std::uint64_t now_ms) {
  return folder_store::delete_scope_saved_view(*store, scope_path, view_id, now_ms);
}

Result<std::optional<std::string>> get_directory_column_layout_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                   std::string directory_path) {
  return store_answer(folder_store::read_directory_column_layout(*store, directory_path));
}

// The directory path serves as the scope path: the layout is written through the scope writer,
// though it is read back through a directory reader.
Status set_directory_column_layout_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string directory_path,
                                       std::string column_config_json, std::uint64_t now_ms) {
  return store_answer(folder_store::write_scope_column_layout(*store, directory_path, column_config_json, now_ms));
}

}  // namespace quorex::commands
