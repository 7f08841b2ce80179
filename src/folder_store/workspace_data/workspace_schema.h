#pragma once

// The Workspace schema of a Structured Folder, built from and written to its presentation
// document. Property definitions live in metadata.db and are never read or written here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "json/json.h"
#include "workspace/model/view.h"

namespace quorex::workspace {

// The pure conversion: version 15, the folder id, display, page, default view and saved views.
Result<WorkspaceSchema> workspace_schema_from_presentation(const Uuid& folder_id, const json::Value& document);

// The document with the schema's presentation fields written in; every member the schema does
// not model (in folderDisplay and folderDefaults too) is kept as it was.
Result<json::Value> apply_workspace_schema(json::Value document, const WorkspaceSchema& schema);

Result<WorkspaceSchema> load_workspace_schema(const folder_store::FolderStore& store, std::string_view path);

// Reads the document, writes the schema in and commits it against the revision it was read
// at; a commit by anyone else in between fails the save with the revision conflict.
Status save_workspace_schema(const folder_store::FolderStore& store, std::string_view path,
                             const WorkspaceSchema& schema, std::uint64_t now_ms);

// Test hook: runs in every schema save after the document is read and before it is
// committed, so a test can commit first. Tests only; an empty function removes it.
void set_workspace_schema_save_hook(std::function<void()> hook);

Status save_workspace_page_config(const folder_store::FolderStore& store, std::string_view path,
                                  const WorkspacePageConfig& page, std::uint64_t now_ms);

}  // namespace quorex::workspace
