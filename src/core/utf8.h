#pragma once

#include <string>
#include <string_view>

namespace quorex {

bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);
void append_utf8_lossy(std::string& out, std::string_view bytes);

}  // namespace quorex
