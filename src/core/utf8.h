#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorex {

bool is_valid_utf8(std::string_view text);

// Where strict UTF-8 decoding first fails. `error_length` is the length of the invalid
// sequence, or none when the text ends inside a character that could still be complete.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_length;
  // "invalid utf-8 sequence of <n> bytes from index <i>" or
  // "incomplete utf-8 byte sequence from index <i>".
  std::string describe() const;
};

std::optional<Utf8Error> first_utf8_error(std::string_view text);
// `bytes` as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);
void append_utf8_lossy(std::string& out, std::string_view bytes);
// ISO-8859-1 bytes as UTF-8: every byte the character of the same code.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace quorex
