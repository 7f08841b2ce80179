#pragma once

#include <string>
#include <string_view>

namespace quorex {

// "%" and two hexadecimal digits (either case) stand for that byte; every other byte,
// a "%" without two digits included, stands for itself. The result may not be UTF-8.
std::string percent_decode(std::string_view text);

// `bytes` with "%" and every byte of a sequence that is not UTF-8 written as "%XX"; valid
// UTF-8 stays as it is. percent_decode gives the bytes back.
std::string percent_encode_invalid_utf8(std::string_view bytes);

}  // namespace quorex
