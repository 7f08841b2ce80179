#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorex {

// `text` with every sequence that is not valid UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// A path's text in that form.
inline std::string path_text_lossy(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace quorex
