#pragma once

// Folder transitions: moving a Structured Folder bundle between the folder and the home folder,
// binding or forking a portable bundle, promoting a plain folder, demoting or forgetting a
// Workspace Folder. Disk steps come first, the profile switch last in one transaction, and every
// transition is journalled in folder_operations. The callers hold the Folder Store lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/storage_mode.h"
#include "json/json.h"
#include "workspace/model/tag_capsule_conflict.h"

namespace quorex::workspace {
struct FolderPresentationDocument;
}  // namespace quorex::workspace

namespace quorex::folder_store {

struct ConvertStorageRequest {
  bool to_portable = false;
};
struct RemoveWorkspaceDataRequest {};
struct ForgetWorkspaceRequest {};
struct OpenAsCopyRequest {};
struct PromoteStructuredLocalRequest {
  std::vector<json::Value> saved_views;
  std::optional<std::string> display_name;
  std::optional<Uuid> requested_folder_id;
};

using FolderTransitionRequest = std::variant<ConvertStorageRequest, RemoveWorkspaceDataRequest, ForgetWorkspaceRequest,
                                             OpenAsCopyRequest, PromoteStructuredLocalRequest>;

struct FolderTransitionOutcome {
  std::string root_path;
  std::string storage_root;  // empty when the folder keeps no bundle
  std::vector<workspace::TagCapsuleConflict> tag_capsule_conflicts;
  Uuid folder_id{};
  Uuid operation_id{};  // nil when nothing was done
  StorageMode storage_mode = StorageMode::Local;
};

// Runs one transition of the folder at `path` (as the user named it) at `now` (Unix ms).
ProfileResult<FolderTransitionOutcome> run_folder_transition(ProfileStore& profile, std::string_view path,
                                                             const FolderTransitionRequest& request, std::uint64_t now);

// Drops a Structured Folder from the profile: binding and profile presentation deleted, the
// current location made history, the folder retired. `expected_kind` is "*", "structured" or
// an authority kind. The bundle on disk is left alone.
ProfileResult<FolderTransitionOutcome> forget_workspace_switch(ProfileStore& profile, const Uuid& folder_id,
                                                               std::optional<std::string> path,
                                                               std::string_view expected_kind, std::uint64_t now);

// A folder whose Workspace Data was removed gets its Workspace back when the very bundle the
// removal moved to the Trash lies where it was again (put back from the Trash): the binding the
// removal replaced returns and the profile presentation it wrote goes. False when there is no
// such bundle there.
ProfileResult<bool> rebind_restored_workspace_data(ProfileStore& profile, std::string_view normalized_path,
                                                   std::uint64_t now);

// The folder whose Workspace Data, of Folder ID `folder_id` (lower-case text), was removed and
// may be put back there; none when no removal of that workspace left a binding to undo.
ProfileResult<std::optional<std::string>> removed_workspace_folder(ProfileStore& profile, std::string_view folder_id);

// The folder presentation a demoted Structured Folder keeps: version 1, the bundle
// presentation's header flags and its revision (1 when missing, negative or 0).
workspace::FolderPresentationDocument demoted_folder_presentation(const json::Value& presentation);

// Test hook: called after each step of a transition with the journal kind and the step
// ("begun", "published", "retired", "switched", ...). Answering true stops the transition
// there as a crash would: it returns "Folder transition stopped after <step>" at once, with no
// undo and no finalize. Tests only; an empty function removes the hook.
using FolderTransitionStopHook = std::function<bool(std::string_view kind, std::string_view step)>;
void set_folder_transition_stop_hook(FolderTransitionStopHook hook);

}  // namespace quorex::folder_store
