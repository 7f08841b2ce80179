#include "folder_store/workspace_access/workspace_document_writers.h"

#include <algorithm>

#include "folder_store/structured/bundle_verification.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "workspace/services/workspace_schema.h"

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

Status delete_workspace_view_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                    WorkspaceChangeKind kind, std::string_view view_id) {
  return with_workspace_document_writer(access, path, kind, [&]() -> Status {
    workspace::WorkspaceSchema schema = QX_TRY(workspace::load_workspace_schema(store, path));
    const auto removed = std::erase_if(schema.savedViews, [&](const auto& view) { return view.id == view_id; });
    if (removed == 0) return fail("View with ID '" + std::string(view_id) + "' not found");
    return workspace::save_workspace_schema(store, path, schema, structured::unix_now_ms());
  });
}

}  // namespace quorex::folder_store
