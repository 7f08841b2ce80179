/*
 * Supplies the reader that works on the real disk, as two functions without state of their own
 * that forward to the files service.
 */
#include "services/directory_runtime/directory_reader.h"

namespace quorex::directory_runtime {

DirectoryReader system_directory_reader() {
  return DirectoryReader{
      [](const std::string& folder, const std::optional<std::string>& active_root,
         const folder_store::StructuredRootIndex& roots) {
        return files::list_directory_entries(folder, active_root, &roots);
      },
      [](const std::string& path) { return files::get_path_entry(path); },
  };
}

}  // namespace quorex::directory_runtime
