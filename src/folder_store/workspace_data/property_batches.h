#pragma once

// Several property values of one file changed in one call: an atomic batch of set and clear
// mutations, and the file's Tags set from tag labels. Either commits every change in one
// transaction or, failing, leaves the values as they were.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// Every mutation is checked and built before the file is registered, and all are committed
// together; one cell per mutation in list order answers, versions increasing along the list.
// Failures: "Atomic property mutation requires at least one value", "Atomic property mutation
// repeats property <id>", and those of the single writes.
Result<WorkspaceBatchMutationResult> apply_property_mutations_atomic(
    const folder_store::FolderStore& store, sqlite::Database& db, const WorkspaceDescriptor& descriptor,
    std::string_view file_path, std::string_view filename, const std::vector<WorkspacePropertyValueMutation>& mutations);

// The labels trimmed of Unicode white space, empty ones dropped, and each kept once ignoring
// ASCII case (the first spelling wins), as tag resolution matches them.
std::vector<std::string> normalize_tag_labels(const std::vector<std::string>& labels);

// Sets the file's Tags to the global tags of the labels, creating those the profile lacks;
// no label clears them. Answers the one Tags cell.
Result<WorkspaceBatchMutationResult> set_member_folder_tags(const folder_store::FolderStore& store,
                                                            sqlite::Database& db,
                                                            const WorkspaceDescriptor& descriptor,
                                                            std::string_view file_path, std::string_view filename,
                                                            const std::vector<std::string>& labels);

}  // namespace quorex::workspace
