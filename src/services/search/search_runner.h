#pragma once

// One file search: the scope's folder walked with the hidden, system and ignore-file rules,
// each entry tested against the date range, the name or content matcher and the filter tree,
// plus the Workspace Folder members when the filter needs their global properties.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "platform/file_status.h"
#include "services/search/search_cancel.h"
#include "services/search/search_records.h"

namespace quorex::search {

using StructuredPaths = std::unordered_set<std::string>;

struct SearchRoot {
  std::string path;
  bool recursive = true;
  std::optional<std::string> home;  // the home scope's folder, for the system-path rule
};

Result<SearchRoot> resolve_search_root(const SearchQuery& query);

// `status` describes the path itself, or its target when `followed`.
files::FileEntry make_search_entry(const std::string& path, const platform::FileStatus& status,
                                   const StructuredPaths& structured, bool followed);

// `store` may be absent: then no member is searched.
Result<SearchFilesResult> run_search(const SearchQuery& query, const CancelFlag& cancel,
                                     const StructuredPaths& structured,
                                     const std::shared_ptr<folder_store::FolderStore>& store);

}  // namespace quorex::search
