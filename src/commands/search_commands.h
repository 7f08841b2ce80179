#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "services/managed_states.h"
#include "services/search/search_records.h"
#include "shell/app.h"

namespace quorex::commands {

// The blocking body: registers the generation's cancel flag, lists the Structured Folder
// paths and runs the search; the flag is withdrawn however the search ends.
Result<search::SearchFilesResult> search_files_cmd(std::shared_ptr<services::SearchCancelState> state,
                                                   std::shared_ptr<folder_store::FolderStore> store,
                                                   search::SearchQuery query, std::uint64_t generation);

Status search_cancel_cmd(std::shared_ptr<services::SearchCancelState> state, std::uint64_t generation);

// Registered in the folder-scan registry under `scanId` while it runs.
Result<std::vector<std::string>> discover_workspaces_under_home_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                   std::reference_wrapper<shell::App> app,
                                                                   std::string scan_id);

}  // namespace quorex::commands
