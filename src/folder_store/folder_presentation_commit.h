#pragma once

// A folder's small presentation document (header flags, scope saved views, Details column
// layout): read as a snapshot and changed one intent at a time under an expected revision.
// A Structured Folder keeps it in its bundle's presentation.json; any other folder in
// profile.db, the first real change registering it as a Configured Folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folder_store/folder_store.h"
#include "json/json.h"
#include "workspace/model/folder_presentation.h"
#include "workspace/model/requests.h"

namespace quorex::folder_store {

namespace presentation_intent {
struct HeaderHidden {
  workspace::FolderHeaderMode mode = workspace::FolderHeaderMode::File;
  bool hidden = false;
};
// Replaces "savedViews"; an empty list removes it.
struct SavedViews {
  std::vector<json::Value> views;
};
// Sets or clears "columnConfig" inside "folderDefaults".
struct ColumnLayout {
  std::string json;
};
}  // namespace presentation_intent

using FolderPresentationIntent =
    std::variant<presentation_intent::HeaderHidden, presentation_intent::SavedViews, presentation_intent::ColumnLayout>;

// Trimmed text; empty, "null" and "[]" give none. Invalid "invalid column layout JSON: ...".
ProfileResult<std::optional<json::Value>> parse_column_layout(std::string_view text);

// The callers below hold the Folder Store lock.
ProfileResult<workspace::FolderStoreSnapshot> read_folder_presentation_snapshot(ProfileStore& profile,
                                                                                std::string_view path);

// None when the intent changes nothing; then nothing is written.
ProfileResult<std::optional<workspace::FolderStoreCommit>> commit_folder_presentation(ProfileStore& profile,
                                                                                      std::string_view path,
                                                                                      std::uint64_t expected_revision,
                                                                                      FolderPresentationIntent intent,
                                                                                      std::uint64_t now_ms);

// Reads the snapshot and commits against its revision; a revision conflict is tried once
// more, then fails with "ordinary presentation commit conflicted repeatedly".
using PresentationSnapshotRead = std::function<ProfileResult<workspace::FolderStoreSnapshot>()>;
using PresentationCommitAttempt =
    std::function<ProfileResult<std::optional<workspace::FolderStoreCommit>>(std::uint64_t expected_revision)>;
ProfileResult<void> commit_with_one_retry(const PresentationSnapshotRead& read, const PresentationCommitAttempt& commit);

ProfileResult<void> commit_ordinary_folder_presentation(ProfileStore& profile, std::string_view path,
                                                        const FolderPresentationIntent& intent, std::uint64_t now_ms);

// The Folder Store's methods, each under its lock.
ProfileResult<workspace::FolderStoreSnapshot> inspect_folder_presentation(const FolderStore& store,
                                                                          std::string_view path);
// No retry: the conflict reaches the caller.
ProfileResult<std::optional<workspace::FolderStoreCommit>> set_folder_header_hidden(
    const FolderStore& store, std::string_view path, std::uint64_t expected_revision, workspace::FolderHeaderMode mode,
    bool hidden, std::uint64_t now_ms);
// Empty text (after trimming) is the empty list; else a JSON array ("invalid saved views JSON: ...").
ProfileResult<void> write_scope_saved_views(const FolderStore& store, std::string_view path,
                                            std::string_view saved_views_json, std::uint64_t now_ms);
ProfileResult<void> write_scope_column_layout(const FolderStore& store, std::string_view path,
                                              std::string_view column_layout_json, std::uint64_t now_ms);

}  // namespace quorex::folder_store
