#pragma once

#include <string>
#include <string_view>

namespace quorex {

// The full Unicode lower-case form of UTF-8 text.
std::string to_lower_full(std::string_view text);

// `text` without Unicode White_Space at either end.
std::string_view trim_unicode_space(std::string_view text);

// How many bytes of Unicode White_Space `text` begins with.
std::size_t leading_unicode_space(std::string_view text);

}  // namespace quorex
