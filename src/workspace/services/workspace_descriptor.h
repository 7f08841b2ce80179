#pragma once

#include <filesystem>

#include "core/uuid.h"

namespace quorex::workspace {

enum class StorageMode { Local, Portable };

// Which workspace a connection belongs to: its root folder and the bundle directory.
struct WorkspaceDescriptor {
  Uuid workspace_id{};
  std::filesystem::path root_path{};
  StorageMode storage_mode = StorageMode::Portable;
  std::filesystem::path storage_root{};
};

}  // namespace quorex::workspace
