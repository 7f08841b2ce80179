#pragma once

// The saved views and the Details column layout of an ordinary folder, kept in its profile-held
// presentation document. A Structured Folder and a folder the profile does not know have none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// The "savedViews" array as compact JSON; none when it is missing, not an array or empty.
ProfileResult<std::optional<std::string>> read_scope_saved_views(const FolderStore& store, std::string_view path);

// "columnConfig" of "folderDefaults" as compact JSON, null included; none when either is missing.
ProfileResult<std::optional<std::string>> read_directory_column_layout(const FolderStore& store,
                                                                       std::string_view path);

// Replaces the first view with the same string "id" in its place, or appends the view. The read,
// the change and the commit run in one hold of the Folder Store lock, so no concurrent change
// is lost; a stored "savedViews" that is not an array is refused ("Parse views: ...").
// The view's own refusals ("Invalid view JSON: ...", "View JSON must include id") are plain
// messages; store errors answer by their display text.
Status upsert_scope_saved_view(const FolderStore& store, std::string_view path, std::string_view view_json,
                               std::uint64_t now_ms);

// Removes every view whose "id" is `view_id`, in one lock hold; "View with ID '{}' not found"
// when there is none.
Status delete_scope_saved_view(const FolderStore& store, std::string_view path, std::string_view view_id,
                               std::uint64_t now_ms);

}  // namespace quorex::folder_store
