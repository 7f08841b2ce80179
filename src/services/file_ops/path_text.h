#pragma once

#include <filesystem>
#include <string>

#include "core/utf8.h"

namespace quorex::services::file_ops {

// A path as reply text: every invalid sequence replaced by U+FFFD. For rows and messages
// only; paths on disk are always built from the native bytes.
inline std::string path_text(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

}  // namespace quorex::services::file_ops
