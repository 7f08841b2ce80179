/*
 * Turns a folder path or a workspace id into a WorkspaceDescriptor, with an empty optional when no
 * workspace is found and a failure when a step breaks. Path resolution does its lookups inside one
 * call on the held profile store, and may bind restored Workspace Data again on the way. Id
 * resolution only finds a folder path, then goes through path resolution, so both entries share
 * the rebinding and the index rebuild that follows it.
 */
#include "folder_store/workspace_access/workspace_resolution.h"

#include <string>

#include <fmt/format.h>

#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/folder_transition.h"

namespace quorex::folder_store {

namespace {

using workspace::WorkspaceDescriptor;
using MaybeDescriptor = std::optional<WorkspaceDescriptor>;

WorkspaceDescriptor descriptor_of(const Uuid& folder_id, std::string root, bool is_local,
                                  const std::filesystem::path& bundle_root) {
  return {folder_id.to_string(), std::move(root), is_local ? "local" : "portable", bundle_root.native()};
}

// The flag is an out-parameter because a rebind can be followed by an empty result, and the caller
// must learn of it even then.
Result<MaybeDescriptor> resolve_locked(ProfileStore& profile, std::string_view path, bool& rebound) {
  auto resolve_failure = [&](const ProfileStoreError& error) {
    return fail(fmt::format("Failed to resolve path '{}': {}", path, error.message()));
  };
  // Registered folders are found by their stored path even when the folder itself is gone.
  auto moved = resolve_moved_folder_path(path);
  if (!moved) return resolve_failure(moved.error());
  // Tested before the binding lookup, so a folder in the Trash is never bound again here.
  if (is_trash_path(*moved)) return std::nullopt;
  auto lookup = lookup_folder_binding(profile.connection, *moved);
  if (!lookup) return fail(lookup.error().message());
  if (lookup->kind == FolderBindingKind::ProfileConfigured) {
    // Workspace Data put back from the Trash makes the folder its Workspace again.
    auto restored = rebind_restored_workspace_data(profile, *moved, structured::unix_now_ms());
    if (!restored) return fail(restored.error().message());
    if (!*restored) return std::nullopt;
    rebound = true;
    // The first lookup still describes the state before the rebind; the branch below dereferences
    // the structured binding, so it needs a fresh one.
    lookup = lookup_folder_binding(profile.connection, *moved);
    if (!lookup) return fail(lookup.error().message());
    if (lookup->kind != FolderBindingKind::Structured) return std::nullopt;
  }
  if (lookup->kind == FolderBindingKind::Structured) {
    const StructuredBinding& binding = *lookup->structured;
    auto root = structured_bundle_root(profile.home_path, *moved, binding);
    if (!root) return fail(root.error().message());
    return descriptor_of(binding.folder_id, *moved, binding.is_local(), *root);
  }

  // Reached only when the binding is neither ProfileConfigured nor Structured. Resolution starts
  // over from the path as given, and the descriptor's root is the normalized path.
  auto resolved = resolve_folder_path(path);
  if (!resolved) return resolve_failure(resolved.error());
  auto located = locate_structured_folder(profile, resolved->normalized_path);
  if (!located) return fail(located.error().message());
  if (!*located) return std::nullopt;
  return descriptor_of((*located)->folder_id, resolved->normalized_path, (*located)->is_local, (*located)->bundle_root);
}

}  // namespace

Result<MaybeDescriptor> resolve_workspace_path(const FolderStore& store, std::string_view path) {
  bool rebound = false;
  auto outcome = store.profile->with([&](ProfileStore& held) { return resolve_locked(held, path, rebound); });
  if (!outcome) return fail(std::move(outcome).error());
  // Runs after the held store is given back, and also when the outcome is empty. A failed rebuild
  // fails the whole call.
  if (rebound) {
    if (auto rebuilt = rebuild_structured_root_index(store); !rebuilt) return fail(rebuilt.error().message());
  }
  return std::move(*outcome);
}

Result<MaybeDescriptor> resolve_workspace_id(const FolderStore& store, std::string_view workspace_id) {
  auto roots = list_structured_folder_roots(store);
  if (!roots) return fail(roots.error().message());
  for (const StructuredRootEntry& root : *roots) {
    if (root.folder_id && root.folder_id->to_string() == workspace_id) {
      return resolve_workspace_path(store, root.root_path);
    }
  }
  // Workspace Data removed and put back from the Trash is bound again at its folder, also when
  // it is first asked for by its id.
  auto removed = with_profile_store(store, [&](ProfileStore& held) { return removed_workspace_folder(held, workspace_id); });
  if (!removed) return fail(removed.error().message());
  if (!*removed) return std::nullopt;
  auto found = QX_TRY(resolve_workspace_path(store, **removed));
  // The folder may now resolve to another workspace: asked for A, a path that yields B answers
  // none.
  if (found && found->workspaceId != workspace_id) return std::nullopt;
  return found;
}

}  // namespace quorex::folder_store
