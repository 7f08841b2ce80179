#pragma once

#include <filesystem>

#include "platform/file_status.h"

namespace quorex::steam {

// What a path names, links followed; false when it cannot be examined.
inline bool names_directory(const std::filesystem::path& path) {
  auto status = platform::file_status(path.native(), platform::Follow::yes);
  return status && status->kind == platform::FileKind::directory;
}

inline bool names_regular_file(const std::filesystem::path& path) {
  auto status = platform::file_status(path.native(), platform::Follow::yes);
  return status && status->kind == platform::FileKind::regular;
}

}  // namespace quorex::steam
