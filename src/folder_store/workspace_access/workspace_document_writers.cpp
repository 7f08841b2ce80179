/*
 * Edits a workspace's presentation document under the runtime's writer lock. The view writers load
 * the schema, change its saved views in memory and save it whole, all inside the frame's body.
 * Loading must stay inside: two writers that loaded before taking the lock would start from the
 * same document, and the later save would drop the earlier edit. The frame records the kind only
 * when the body succeeds, so a refused edit leaves neither a save nor a change.
 */
#include "folder_store/workspace_access/workspace_document_writers.h"

#include <algorithm>

#include "folder_store/structured/bundle_verification.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/workspace_schema.h"

namespace quorex::folder_store {

Status save_workspace_schema_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                    WorkspaceChangeKind kind, const workspace::WorkspaceSchema& schema) {
  return with_workspace_document_writer(access, path, kind, [&] {
    return workspace::save_workspace_schema(store, path, schema, structured::unix_now_ms());
  });
}

Status update_workspace_page_config_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                           WorkspaceChangeKind kind, const workspace::WorkspacePageConfig& page) {
  return with_workspace_document_writer(access, path, kind, [&] {
    return workspace::save_workspace_page_config(store, path, page, structured::unix_now_ms());
  });
}

Result<workspace::SavedWorkspaceView> save_workspace_view_writer(WorkspaceAccess& access, const FolderStore& store,
                                                                 std::string_view path, WorkspaceChangeKind kind,
                                                                 workspace::SavedWorkspaceView view) {
  return with_workspace_document_writer(access, path, kind, [&]() -> Result<workspace::SavedWorkspaceView> {
    workspace::WorkspaceSchema schema = QX_TRY(workspace::load_workspace_schema(store, path));
    auto same = std::find_if(schema.savedViews.begin(), schema.savedViews.end(),
                             [&](const auto& saved) { return saved.id == view.id; });
    // The view is copied into the schema in either branch, because the caller still gets it back
    // after the save.
    if (same != schema.savedViews.end()) {
      *same = view;
    } else {
      schema.savedViews.push_back(view);
    }
    QX_TRY_VOID(workspace::save_workspace_schema(store, path, schema, structured::unix_now_ms()));
    // `view` is a captured reference, not a local of the body, so a plain return would copy it.
    return std::move(view);
  });
}

Status reorder_saved_views_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                  WorkspaceChangeKind kind, const std::vector<std::string>& view_ids) {
  return with_workspace_document_writer(access, path, kind, [&]() -> Status {
    workspace::WorkspaceSchema schema = QX_TRY(workspace::load_workspace_schema(store, path));
    // Equal counts, with each id claiming a slot of its own below, mean that every stored view is
    // claimed exactly once when the loop ends.
    if (view_ids.size() != schema.savedViews.size()) return fail("Reorder must include every saved view id");
    std::vector<bool> taken(schema.savedViews.size(), false);
    std::vector<workspace::SavedWorkspaceView> ordered;
    ordered.reserve(view_ids.size());
    for (const std::string& id : view_ids) {
      // Finds the first unclaimed view with this id. `taken` is tested first because a claimed
      // view has been moved from and its id can no longer be relied on. Stored ids a, b, a with a
      // request of a, a, b claim slots 0, 2 and 1.
      std::size_t at = 0;
      while (at < taken.size() && (taken[at] || schema.savedViews[at].id != id)) ++at;
      if (at == taken.size()) return fail("View with ID '" + id + "' not found");
      taken[at] = true;
      ordered.push_back(std::move(schema.savedViews[at]));
    }
    schema.savedViews = std::move(ordered);
    return workspace::save_workspace_schema(store, path, schema, structured::unix_now_ms());
  });
}

Status delete_workspace_view_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                    WorkspaceChangeKind kind, std::string_view view_id) {
  return with_workspace_document_writer(access, path, kind, [&]() -> Status {
    workspace::WorkspaceSchema schema = QX_TRY(workspace::load_workspace_schema(store, path));
    const auto removed = std::erase_if(schema.savedViews, [&](const auto& view) { return view.id == view_id; });
    // Failing here skips the save, and the frame then records no change.
    if (removed == 0) return fail("View with ID '" + std::string(view_id) + "' not found");
    return workspace::save_workspace_schema(store, path, schema, structured::unix_now_ms());
  });
}

}  // namespace quorex::folder_store
