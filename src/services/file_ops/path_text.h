#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorex::services::file_ops {

// UTF-8 text with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

inline std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace quorex::services::file_ops
