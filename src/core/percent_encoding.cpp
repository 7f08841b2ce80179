/*
 * Escapes bytes so that any byte string can travel as valid UTF-8, and reverses it. The encoder
 * escapes "%" as well, because a literal "%41" in the input would otherwise decode to "A".
 */
#include "core/percent_encoding.h"

#include "core/utf8.h"

namespace quorex {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_escaped(std::string& out, char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  out.push_back('%');
  out.push_back(kHex[value >> 4]);
  out.push_back(kHex[value & 0x0F]);
}

void append_escaping_percent(std::string& out, std::string_view valid) {
  for (char c : valid) {
    if (c == '%') {
      append_escaped(out, c);
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

std::string percent_encode_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  while (!bytes.empty()) {
    // Each round copies the valid run, escapes the bad bytes after it and drops both: "a%"
    // followed by the byte FF becomes "a%25%FF".
    const auto error = first_utf8_error(bytes);
    if (!error) {
      append_escaping_percent(out, bytes);
      break;
    }
    append_escaping_percent(out, bytes.substr(0, error->valid_up_to));
    // Without an error length, everything from the error to the end counts as bad.
    const std::size_t bad = error->error_length.value_or(bytes.size() - error->valid_up_to);
    for (char c : bytes.substr(error->valid_up_to, bad)) append_escaped(out, c);
    bytes.remove_prefix(error->valid_up_to + bad);
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" has size 3, so index 0 passes, while "%4" is
    // copied literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace quorex
