#pragma once

namespace quorex::folder_store {

// Where a Structured Folder keeps its bundle: in the home folder or in the folder itself.
enum class StorageMode { Local, Portable };

}  // namespace quorex::folder_store
