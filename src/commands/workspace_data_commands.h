#pragma once

// The blocking commands over a Workspace Folder's data: requested cells, note reads and
// revision-checked autosaves, the open snapshot, detection and the folder summaries, folder
// observation, the lifecycle and storage-mode transitions, the property browser, and the
// wiki-link and relation-target searches.

#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "core/uuid.h"
#include "core/unicode.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access.h"
#include "workspace/model/registry.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"
#include "workspace/services/link_search.h"
#include "workspace/services/property_browser.h"

namespace quorex::workspace {
// The selector's path is a path the core opens, trimmed as the open trims it; a blank one is
// left to the open's own refusal.
inline Status check_absolute_paths(const WorkspaceOpenSelector& selector) {
  if (!selector.path) return {};
  const std::string_view path = trim_unicode_space(*selector.path);
  return path.empty() ? Status{} : files::check_absolute_path(path);
}
}  // namespace quorex::workspace

namespace quorex::commands {

using AccessRef = std::shared_ptr<folder_store::WorkspaceAccess>;
using StoreRef = std::shared_ptr<folder_store::FolderStore>;

Result<workspace::WorkspaceCellResponse> get_workspace_cells_cmd(workspace::WorkspaceCellRequest request,
                                                                 AccessRef access);

Result<JsonText> get_file_note_autosave_cmd(std::string workspace_path, std::string file_path, AccessRef access);
Result<JsonText> autosave_file_note_cmd(std::string workspace_path, std::string file_path, std::string content,
                                        std::string expected_revision, std::optional<bool> force, AccessRef access);

Result<workspace::WorkspaceOpenSnapshot> get_workspace_open_snapshot_cmd(workspace::WorkspaceOpenSelector selector,
                                                                         AccessRef access);

// Whether `path` is a Workspace Folder: registered with a Structured Folder binding, else
// holding a bundle the Folder Store accepts. Every failure answers false.
bool probe_workspace_folder(const folder_store::FolderStore& store, const std::string& path);

// Probes of one key share one run: a caller that comes while a probe of its key runs is
// answered by that probe, which is never stopped.
class SharedProbes {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // Calls `done` once with the answer; the first caller of a key hands `probe` to `post`.
  void join(const std::string& key, const Post& post, std::function<bool()> probe, std::function<void(bool)> done);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::function<void(bool)>>> waiting_;
};

SharedProbes& workspace_probes();

// Every registered Workspace Folder that can be summarised, in path order; one that cannot is
// left out and logged. Then the gate, and the runtimes follow the registry.
Result<std::vector<workspace::WorkspaceFolderSummary>> list_workspace_folder_summaries_cmd(StoreRef store);

// The Folder ID of the folder commands, parsed before the work: "Invalid Folder ID: <reason>".
struct FolderIdArg {
  using type = Uuid;
  static constexpr std::string_view key_view = "folderId";
  static Result<type> read(const ArgumentItem& item);
};

Result<JsonText> observe_folder_cmd(StoreRef store, Uuid folder_id);
Status release_folder_observe_cmd(StoreRef store, Uuid folder_id);

// Lifecycle transitions and storage modes.
Result<workspace::OpenWorkspaceAsCopyResult> open_workspace_as_copy_cmd(StoreRef store, std::string path,
                                                                        std::uint64_t now_ms, AccessRef access);
Status mark_workspace_missing_cmd(StoreRef store, std::string workspace_id, AccessRef access);
Result<workspace::WorkspaceDescriptor> locate_missing_workspace_cmd(StoreRef store, std::string workspace_id,
                                                                    std::string root_path, AccessRef access);
Status forget_missing_portable_workspace_cmd(StoreRef store, std::string workspace_id, AccessRef access);
// Refused while the workspace defines two-way Relations, whose counterparts would dangle.
Status remove_workspace_cmd(StoreRef store, std::string workspace_id, AccessRef access);
// A conversion to the mode the workspace already has is refused: it would retire the bundle
// in use.
Result<workspace::WorkspaceDescriptor> store_workspace_in_home_cmd(StoreRef store, std::string path,
                                                                   AccessRef access);
Result<workspace::WorkspaceDescriptor> make_workspace_portable_cmd(StoreRef store, std::string path,
                                                                   AccessRef access);

// Forgets or removes every cleanup candidate, each in the removal frame; one that still holds
// two-way Relations is reported as a failure and kept.
Result<workspace::WorkspaceCleanupResult> cleanup_missing_workspaces_cmd(StoreRef store, AccessRef access);

// The whole projection, or the reply shape `request` asks for (groups, one group's members, the
// dated files).
Result<JsonText> get_property_browser_projection_cmd(StoreRef store,
                                                     std::optional<workspace::PropertyBrowserRequest> request);

Result<workspace::WikiLinkSearchResult> search_wiki_links_cmd(StoreRef store,
                                                             workspace::WikiLinkSearchRequest request);
Result<workspace::WikiLinkResolveResult> resolve_wiki_link_cmd(StoreRef store,
                                                              workspace::WikiLinkResolveRequest request);
Result<workspace::RelationTargetSearchResult> search_relation_targets_cmd(
    StoreRef store, workspace::RelationTargetSearchRequest request);

}  // namespace quorex::commands
