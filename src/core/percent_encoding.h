#pragma once

#include <string>
#include <string_view>

namespace quorex {

// "%" and two hexadecimal digits (either case) stand for that byte; every other byte,
// a "%" without two digits included, stands for itself. The result may not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace quorex
