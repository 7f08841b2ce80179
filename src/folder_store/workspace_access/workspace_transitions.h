#pragma once

// Lifecycle transitions of a Workspace Folder. Each holds the runtime's "descriptor
// transition" and "writer" locks, closes its connection before the store step runs, and then
// makes the registry follow: the runtime leaves it, or keeps its id with the new descriptor.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// The store step of a transition, given the descriptor held before it.
using WorkspaceRemovalStep = std::function<Status(const WorkspaceDescriptor& old)>;
using WorkspaceDescriptorStep = std::function<Result<WorkspaceDescriptor>(const WorkspaceDescriptor& old)>;

// The two brackets the transitions share, for a runtime already acquired. A descriptor step
// that answers another workspace id is refused with "A Workspace lifecycle transition cannot
// change its stable ID"; what it did stays done and the runtime follows the store.
Status run_removing_transition(WorkspaceAccess& access, const std::shared_ptr<WorkspaceRuntime>& runtime,
                               const WorkspaceRemovalStep& step);
Result<WorkspaceDescriptor> run_descriptor_transition(WorkspaceAccess& access, WorkspaceRuntime& runtime,
                                                      const WorkspaceDescriptorStep& step);

Status remove_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id, const FolderStore& store);
Status forget_missing_portable_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                    const FolderStore& store);
Result<WorkspaceDescriptor> locate_missing_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                                const FolderStore& store, const std::string& new_root);
// Answers the descriptor unchanged; the caller then records kind all by id.
Result<WorkspaceDescriptor> mark_workspace_missing_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                                              const FolderStore& store);
Result<WorkspaceDescriptor> store_workspace_in_home_transition(WorkspaceAccess& access, std::string_view path,
                                                               const FolderStore& store);
Result<WorkspaceDescriptor> make_workspace_portable_transition(WorkspaceAccess& access, std::string_view path,
                                                               const FolderStore& store);

// Gives the runtime `descriptor` and files it under the new root's key.
Status repoint_workspace_runtime(WorkspaceAccess& access, WorkspaceRuntime& runtime,
                                 const WorkspaceDescriptor& descriptor);
// After a failed or refused transition: the runtime takes what the store now says of its id,
// when that differs in place or storage. Never fails.
void resync_workspace_runtime(WorkspaceAccess& access, WorkspaceRuntime& runtime, const WorkspaceDescriptor& old);

// Every registered runtime takes the store's descriptor of its id; one the store no longer
// knows leaves the registry and its connection is closed. Stops at the first store failure.
Status refresh_workspace_runtimes(WorkspaceAccess& access);

}  // namespace quorex::folder_store
