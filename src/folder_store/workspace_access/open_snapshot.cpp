/*
 * Turns a selector into a runtime, by path or by id, and answers with that runtime's open
 * snapshot. Idle runtimes are swept before the selector is even looked at, so a failing sweep ends
 * the call first.
 */
#include "folder_store/workspace_access/open_snapshot.h"

#include <memory>
#include <string>

#include "core/unicode.h"
#include "folder_store/workspace_access/idle_sweep.h"

namespace quorex::folder_store {

namespace {

// Dereferences without a check, so callers must first test that the optional holds a value.
std::string trimmed(const std::optional<std::string>& text) { return std::string(trim_unicode_space(*text)); }

}  // namespace

Result<WorkspaceOpenSnapshot> read_workspace_open_snapshot(WorkspaceAccess& access,
                                                           workspace::WorkspaceOpenSelector selector) {
  QX_TRY_VOID(evict_idle_workspace_runtimes(access));
  std::shared_ptr<WorkspaceRuntime> runtime;
  // A selector carrying both fields fails even when one is blank, and a lone path of "  " trims to
  // nothing and fails too.
  if (selector.path && !selector.workspaceId && !trimmed(selector.path).empty()) {
    runtime = QX_TRY(acquire_workspace_runtime(access, trimmed(selector.path)));
  } else if (selector.workspaceId && !selector.path && !trimmed(selector.workspaceId).empty()) {
    runtime = QX_TRY(acquire_workspace_runtime_by_id(access, trimmed(selector.workspaceId)));
  } else {
    return fail("Open Workspace runtime requires exactly one path or workspaceId");
  }
  auto snapshot = QX_TRY(open_workspace_handle(*runtime, access.store()));
  // Copies the snapshot out, so the result does not depend on the runtime held here.
  return *snapshot;
}

}  // namespace quorex::folder_store
