/*
 * Changes or removes a workspace while keeping its runtime, the registry and the store in step. A
 * public transition acquires the runtime, by id or by path, and hands the store work as a step to
 * one of two brackets: the removing one drops the registry entry afterwards, the descriptor one
 * points the runtime at the step's result. The old descriptor is read under the locks, so the step
 * sees the state it is about to replace. Refreshing works the other way round and brings
 * registered runtimes in line with what the store reports.
 */
#include "folder_store/workspace_access/workspace_transitions.h"

#include <algorithm>
#include <vector>

#include "folder_store/missing_workspace_removal.h"
#include "folder_store/workspace_access/registry_steps.h"
#include "folder_store/workspace_lifecycle.h"

namespace quorex::folder_store {

namespace {

// Drops the id's entries when `runtime` is still the one registered under it.
Status unregister_runtime(WorkspaceAccess& access, const WorkspaceRuntime& runtime) {
  // Compares the pointer as well as the id: a newer runtime may be registered under the same id by
  // now, and erasing by id alone would drop that one. A missing or replaced entry is not an error.
  return access.with_registry([&](WorkspaceAccess::Registry& registry) {
    auto found = registry.runtimes.find(runtime.workspace_id);
    if (found == registry.runtimes.end() || found->second.get() != &runtime) return;
    registry.erase(runtime.workspace_id);
  });
}

// The order of the members matters: they are destroyed in reverse, which is what releases
// `writing` before `transition`.
struct TransitionLocks {
  NamedLock::Guard transition;
  NamedLock::Guard writing;
};

// "descriptor transition", then "writer"; the guards release in the opposite order.
Result<TransitionLocks> lock_for_transition(WorkspaceRuntime& runtime) {
  auto transition = QX_TRY(runtime.descriptor_transition.lock());
  auto writing = QX_TRY(runtime.writer.lock());
  return TransitionLocks{std::move(transition), std::move(writing)};
}

}  // namespace

// The caller's shared_ptr keeps the runtime alive after the registry lets go of it, while the
// guards taken from its locks are still held. If the step fails, the function returns before
// unregistering, so the runtime stays registered with its connection closed.
Status run_removing_transition(WorkspaceAccess& access, const std::shared_ptr<WorkspaceRuntime>& runtime,
                               const WorkspaceRemovalStep& step) {
  auto locks = QX_TRY(lock_for_transition(*runtime));
  const WorkspaceDescriptor old = QX_TRY(read_workspace_descriptor_copy(*runtime));
  close_workspace_connection(*runtime);
  QX_TRY_VOID(step(old));
  return unregister_runtime(access, *runtime);
}

Result<WorkspaceDescriptor> run_descriptor_transition(WorkspaceAccess& access, WorkspaceRuntime& runtime,
                                                      const WorkspaceDescriptorStep& step) {
  auto locks = QX_TRY(lock_for_transition(runtime));
  const WorkspaceDescriptor old = QX_TRY(read_workspace_descriptor_copy(runtime));
  close_workspace_connection(runtime);
  auto changed = step(old);
  // A failed step may still have changed the store, so the runtime is brought up to date first;
  // the caller gets the step's own error.
  if (!changed) {
    resync_workspace_runtime(access, runtime, old);
    return changed;
  }
  // The registry files runtimes by id, so a result with another id would leave this one under the
  // wrong key.
  if (changed->workspaceId != old.workspaceId) {
    resync_workspace_runtime(access, runtime, old);
    return fail("A Workspace lifecycle transition cannot change its stable ID");
  }
  // If repointing fails, the caller gets that error although the store step is already done.
  QX_TRY_VOID(repoint_workspace_runtime(access, runtime, *changed));
  return changed;
}

Status remove_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id, const FolderStore& store) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return run_removing_transition(access, runtime, [&](const WorkspaceDescriptor&) {
    return remove_workspace_data(store, access.store(), workspace_id);
  });
}

Status remove_missing_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                           const FolderStore& store) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return run_removing_transition(access, runtime, [&](const WorkspaceDescriptor&) {
    return trash_missing_workspace_data(store, workspace_id);
  });
}

Status forget_missing_portable_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                    const FolderStore& store) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return run_removing_transition(access, runtime, [&](const WorkspaceDescriptor&) {
    return forget_missing_portable_workspace(store, workspace_id);
  });
}

Result<WorkspaceDescriptor> locate_missing_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                                const FolderStore& store, const std::string& new_root) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return run_descriptor_transition(access, *runtime, [&](const WorkspaceDescriptor&) {
    return locate_missing_workspace(store, access.store(), workspace_id, new_root);
  });
}

Result<WorkspaceDescriptor> mark_workspace_missing_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                              const FolderStore& store) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return run_descriptor_transition(access, *runtime, [&](const WorkspaceDescriptor& old) -> Result<WorkspaceDescriptor> {
    // Handing back `old` makes the bracket file the runtime under the same descriptor and root key
    // as before.
    QX_TRY_VOID(mark_workspace_missing(store, access.store(), workspace_id));
    return old;
  });
}

namespace {

// A conversion to the storage the folder already has is refused before the store is touched.
Result<WorkspaceDescriptor> convert_storage_transition(WorkspaceAccess& access, std::string_view path,
                                                       const FolderStore& store, bool to_portable) {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return run_descriptor_transition(access, *runtime, [&](const WorkspaceDescriptor& old) -> Result<WorkspaceDescriptor> {
    // Checked inside the step, so it judges the descriptor read under the locks, not one that a
    // concurrent conversion could still change. With a portable folder and `to_portable` true the
    // two sides match and the call is refused; the bracket then treats this like a failed step.
    if (is_portable(old) == to_portable) {
      return fail(to_portable ? "Workspace Folder is already portable"
                              : "Workspace Folder is already stored in Quorex Home");
    }
    return convert_workspace_storage(store, access.store(), old.rootPath, to_portable);
  });
}

}  // namespace

Result<WorkspaceDescriptor> store_workspace_in_home_transition(WorkspaceAccess& access, std::string_view path,
                                                               const FolderStore& store) {
  return convert_storage_transition(access, path, store, false);
}

Result<WorkspaceDescriptor> make_workspace_portable_transition(WorkspaceAccess& access, std::string_view path,
                                                               const FolderStore& store) {
  return convert_storage_transition(access, path, store, true);
}

Status repoint_workspace_runtime(WorkspaceAccess& access, WorkspaceRuntime& runtime,
                                 const WorkspaceDescriptor& descriptor) {
  // The descriptor goes first: if the runtime does not accept it, the registry's paths stay as
  // they were.
  QX_TRY_VOID(apply_workspace_descriptor(runtime, descriptor));
  const std::string key = workspace_runtime_key(descriptor.rootPath);
  return access.with_registry([&](WorkspaceAccess::Registry& registry) {
    // Removes the old root's key, which would otherwise still lead to this id. When w1 moves from
    // /a to /b, the entry for /a goes and the key of /b now maps to w1. An entry already under the
    // new key is overwritten.
    std::erase_if(registry.paths, [&](const auto& entry) { return entry.second == descriptor.workspaceId; });
    registry.paths[key] = descriptor.workspaceId;
  });
}

void resync_workspace_runtime(WorkspaceAccess& access, WorkspaceRuntime& runtime, const WorkspaceDescriptor& old) {
  auto resolved = access.store().resolve_workspace_id(old.workspaceId);
  // With a store error or an unknown id there is nothing reliable to follow, so the runtime keeps
  // its descriptor.
  if (!resolved || !*resolved) return;
  const WorkspaceDescriptor& now = **resolved;
  if (now.workspaceId != old.workspaceId) return;
  if (now == old) return;
  (void)repoint_workspace_runtime(access, runtime, now);
}

Status refresh_workspace_runtimes(WorkspaceAccess& access) {
  // Walks a copy of the ids, because the loop itself adds to and erases from the registry.
  auto ids = QX_TRY(access.with_registry([](WorkspaceAccess::Registry& registry) { return snapshot_registry_keys(registry); }));
  for (const std::string& id : ids) {
    auto resolved = QX_TRY(access.store().resolve_workspace_id(id));
    if (resolved) {
      QX_TRY_VOID(get_or_create_workspace_runtime(access, std::move(*resolved)));
      continue;
    }
    // Copies the shared_ptr out, so the runtime stays alive while its lock is awaited outside the
    // registry call.
    auto runtime = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
      auto found = registry.runtimes.find(id);
      return found == registry.runtimes.end() ? std::shared_ptr<WorkspaceRuntime>() : found->second;
    }));
    if (!runtime) continue;
    auto transition = QX_TRY(runtime->descriptor_transition.lock());
    // Looks the entry up again, since a transition that held the lock until now may have removed
    // or replaced the runtime. Only the call that erased the entry goes on to close the
    // connection.
    const bool removed = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
      auto found = registry.runtimes.find(id);
      if (found == registry.runtimes.end() || found->second != runtime) return false;
      registry.erase(id);
      return true;
    }));
    if (removed) close_workspace_connection(*runtime);
  }
  return {};
}

}  // namespace quorex::folder_store
