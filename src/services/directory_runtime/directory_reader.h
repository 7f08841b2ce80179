#pragma once

// How the directory runtime reads the disk: the folder lister and the entry of one path.
// Replaceable so that a slow or failing disk can be simulated.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "folder_store/structured_root_index.h"
#include "services/files/directory_listing.h"
#include "services/files/file_entry.h"

namespace quorex::directory_runtime {

using files::FileEntry;

struct DirectoryReader {
  // The folder's entries, `roots` marking Workspace Folder roots; fails with the lister's text.
  std::function<Result<std::vector<FileEntry>>(const std::string& folder, const std::optional<std::string>& active_root,
                                               const folder_store::StructuredRootIndex& roots)>
      list;
  // The entry of one path, both workspace flags false.
  std::function<Result<FileEntry>(const std::string& path)> entry;
};

// The file system's own lister.
DirectoryReader system_directory_reader();

}  // namespace quorex::directory_runtime
