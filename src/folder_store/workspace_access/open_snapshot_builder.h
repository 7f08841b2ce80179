#pragma once

// The loaded picture of a Workspace Folder that its runtime caches until the next change.

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// Descriptor, schema, property definitions, member files, noted file ids and the revisions
// given, version 1. "Workspace root is unavailable: <root>" unless the root is a directory and
// no link; otherwise the first failing step's message.
Result<workspace::WorkspaceOpenSnapshot> build_open_snapshot(const FolderStore& store,
                                                             const workspace::WorkspaceDescriptor& descriptor,
                                                             const workspace::WorkspaceRevisions& revisions,
                                                             sqlite::Database& db);

}  // namespace quorex::folder_store
