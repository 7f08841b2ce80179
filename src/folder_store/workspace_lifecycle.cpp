/*
 * Carries out workspace removal, trashing, forgetting, relocation and storage conversion by
 * checking preconditions and then calling one store operation stamped with the current time.
 * Operations that need the root path or storage mode first turn the id into a descriptor through
 * the callbacks, while those for missing workspaces can work from the parsed id alone. Relocation
 * and conversion resolve the workspace again afterwards, so the caller gets the descriptor as it
 * stands after the change. Store errors are reduced to their message text.
 */
#include "folder_store/workspace_lifecycle.h"

#include <sys/stat.h>

#include "core/uuid.h"
#include "folder_store/folder_registry.h"
#include "folder_store/folder_relocation.h"
#include "folder_store/missing_workspace_removal.h"
#include "folder_store/structured/bundle_verification.h"

namespace quorex::folder_store {

namespace {

// Separates two outcomes of the callback: its own error is passed on unchanged, while a successful
// lookup that finds nothing becomes the "not found" failure.
Result<WorkspaceDescriptor> require_workspace(const WorkspaceStoreCallbacks& resolve, std::string_view workspace_id) {
  auto found = QX_TRY(resolve.resolve_workspace_id(std::string(workspace_id)));
  if (!found) return fail("Structured Folder not found: " + std::string(workspace_id));
  return std::move(*found);
}

// lstat does not follow a final symlink, so a link to a directory does not count as one.
bool is_existing_directory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Bridges the store's result type to Result, keeping only the error's message. The void case is
// split off because there is no value to move out.
template <class T>
Result<T> store_result(ProfileResult<T> result) {
  if (!result) return fail(result.error().message());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace

Status remove_workspace_data(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                             std::string_view workspace_id) {
  const WorkspaceDescriptor found = QX_TRY(require_workspace(resolve, workspace_id));
  // The transition is addressed by root path, not by id, which is why the descriptor is looked up
  // first.
  auto removed = run_folder_transition_locked(store, found.rootPath, RemoveWorkspaceDataRequest{},
                                              structured::unix_now_ms());
  if (!removed) return fail(removed.error().message());
  return {};
}

Status trash_missing_workspace_data(const FolderStore& store, std::string_view workspace_id) {
  // The id goes straight to the store, with no descriptor lookup, so this does not depend on the
  // workspace still resolving.
  auto id = parse_uuid(workspace_id);
  if (!id) return fail("Invalid Folder ID: " + std::string(workspace_id));
  auto removed = trash_missing_workspace(store, *id, structured::unix_now_ms());
  if (!removed) return fail(removed.error().message());
  return {};
}

Status forget_missing_portable_workspace(const FolderStore& store, std::string_view workspace_id) {
  auto id = parse_uuid(workspace_id);
  if (!id) return fail("Invalid Folder ID: " + std::string(workspace_id));
  auto forgotten = forget_workspace(store, *id, structured::unix_now_ms());
  if (!forgotten) return fail(forgotten.error().message());
  return {};
}

Result<WorkspaceDescriptor> locate_missing_workspace(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                                                     std::string_view workspace_id, const std::string& new_root) {
  // Both checks on the new root come before the lookup, so an unusable target is refused before
  // the callbacks or the store's records are touched.
  if (!is_existing_directory(new_root)) return fail("Located Workspace root must be an existing directory");
  if (is_trash_path(new_root)) return fail("A folder in the system Trash cannot become a Workspace Folder");
  const WorkspaceDescriptor found = QX_TRY(require_workspace(resolve, workspace_id));
  // The old root counts as missing when it is not a directory, so a plain file now at that path
  // does not prevent relocation. A root that is still a directory does.
  if (found.storageMode != "local" || is_existing_directory(found.rootPath)) {
    return fail("Only a missing local Workspace can be located");
  }
  // The normalized form is used for both the relocation and the lookup after it, so the path
  // registered and the path searched for are spelled alike.
  const std::string located = QX_TRY(store_result(resolve_folder_path(new_root))).normalized_path;
  QX_TRY_VOID(store_result(relocate_folder_paths(store, found.rootPath, located, structured::unix_now_ms())));
  auto resolved = QX_TRY(resolve.resolve_workspace_path(located));
  if (!resolved) return fail("Located Workspace Folder did not resolve after relocate");
  return std::move(*resolved);
}

Status mark_workspace_missing(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                              std::string_view workspace_id) {
  const WorkspaceDescriptor found = QX_TRY(require_workspace(resolve, workspace_id));
  struct stat info {};
  // Stricter than the directory test above: anything at the path, even a file or a dangling link,
  // means the root is still there and the registration is kept.
  if (::lstat(found.rootPath.c_str(), &info) == 0) return fail("Workspace root is still available");
  auto id = parse_uuid(found.workspaceId);
  if (!id) return fail("Invalid Folder ID: " + found.workspaceId);
  auto forgotten = forget_workspace(store, *id, structured::unix_now_ms());
  if (!forgotten) return fail(forgotten.error().message());
  return {};
}

Result<WorkspaceDescriptor> convert_workspace_storage(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                                                      const std::string& root_path, bool to_portable) {
  const FolderTransitionOutcome outcome = QX_TRY(store_result(run_folder_transition_locked(
      store, root_path, ConvertStorageRequest{.to_portable = to_portable}, structured::unix_now_ms())));
  // Looks up the root path the transition reports rather than the argument, since the outcome is
  // what describes the folder after conversion.
  auto resolved = QX_TRY(resolve.resolve_workspace_path(outcome.root_path));
  if (!resolved) return fail("Structured Folder not found: " + outcome.folder_id.to_string());
  return std::move(*resolved);
}

}  // namespace quorex::folder_store
