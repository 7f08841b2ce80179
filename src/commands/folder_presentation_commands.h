/*
 * Declares the commands that read and change how a folder is shown: its header flags, the saved
 * views of a scope and the column layout of a directory. Each shares ownership of the folder
 * store, so the store stays alive for the whole call on whatever thread it runs. Reads need only a
 * path, while writes also take the time from the caller.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/binding.h"
#include "folder_store/folder_store.h"
#include "workspace/model/folder_presentation.h"
#include "workspace/model/requests.h"

namespace quorex::commands {

// Header flags of one folder.
Result<workspace::FolderStoreSnapshot> inspect_folder_presentation_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                       std::string path);
// The commit, or null when the flag already had the value; a stale revision writes nothing.
Result<JsonText> set_folder_header_hidden_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string path,
                                              std::uint64_t expected_revision, workspace::FolderHeaderMode mode,
                                              bool hidden, std::uint64_t now_ms);

// Saved views and column layouts of ordinary folders travel as JSON texts.
Result<std::optional<std::string>> get_scope_saved_views_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                             std::string scope_path);
// Carries the views as one text, whereas the two commands below work on a single view.
Status set_scope_saved_views_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                 std::string views_json, std::uint64_t now_ms);
Status upsert_scope_saved_view_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                   std::string view_json, std::uint64_t now_ms);
// The ID alone names the view, so its text is not needed to remove it.
Status delete_scope_saved_view_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string scope_path,
                                   std::string view_id, std::uint64_t now_ms);
// A success may hold no value; that is not an error.
Result<std::optional<std::string>> get_directory_column_layout_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                   std::string directory_path);
// The layout stays text at this layer and reaches the store unparsed.
Status set_directory_column_layout_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string directory_path,
                                       std::string column_config_json, std::uint64_t now_ms);

}  // namespace quorex::commands
