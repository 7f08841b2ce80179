#pragma once

// The two checks that open a workspace runtime's connection: the bundle verified against the
// registered workspace and its metadata.db opened, then the application id of that connection.

#include <optional>
#include <string>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// Opens the metadata.db of the bundle at `storageRoot` and verifies it on that connection: its
// page checks once, outside the Folder Store lock; under it the rest, a pending presentation
// write resumed and a hand edit adopted. Compares its Folder ID with `workspaceId`, settles
// unfinished note writes, and sets WAL when local, DELETE when portable. Failures:
// "Incompatible Structured Folder bundle; use in-app recovery: <store error>",
// "Incompatible Structured Folder identity; use in-app recovery",
// "Not a Quorex Workspace Folder (metadata.db not found)", the opener's messages.
Result<sqlite::Database> check_structured_folder_bundle(ProfileStoreLock& profile,
                                                        const workspace::WorkspaceDescriptor& descriptor);

// Passes a connection whose application id is the bundle's ("QXWS"). Failures:
// "Failed to read Structured Folder application ID: <cause>", and the incompatible-bundle
// message for any other id.
Status check_legacy_workspace_bundle(const workspace::WorkspaceDescriptor& descriptor, sqlite::Database& db);

// The workspace id an old-format database keeps in collection_meta; none without the row or
// for NULL. Failure: "Failed to read workspace_id: <cause>".
Result<std::optional<std::string>> read_legacy_workspace_id(sqlite::Database& db);

}  // namespace quorex::folder_store
