/*
 * Converts generation ids between 16 bytes and UUID text. The length of the text alone selects the
 * accepted form; braces or prefix are then checked and cut off, and the hyphenated rest is reduced
 * to 32 digits that parse_digits packs into bytes. The whole text and an offset travel along so
 * that errors give positions in what the caller passed.
 */
#include "lib/artifact_cache/generation_id.h"

#include <uuid/uuid.h>

#include <fmt/format.h>

namespace quorex::artifact_cache {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `at` counts from zero and the message from one. Positions count bytes, and a byte outside ASCII
// is shown in hex, such as byte 0xc3.
std::string bad_character(std::string_view text, std::size_t at, std::string_view allowed) {
  auto c = static_cast<unsigned char>(text[at]);
  std::string found = c < 0x80 && c >= 0x20 ? fmt::format("`{}`", static_cast<char>(c)) : fmt::format("byte 0x{:02x}", c);
  return fmt::format("invalid character: expected {}, found {} at position {}", allowed, found, at + 1);
}

// 32 hexadecimal digits; `offset` places positions in messages within the whole text.
Result<GenerationId> parse_digits(std::string_view digits, std::string_view whole, std::size_t offset) {
  GenerationId id;
  // Relies on the caller for at least 32 characters; the length is not checked here.
  for (std::size_t i = 0; i < 32; ++i) {
    int v = hex_value(digits[i]);
    if (v < 0) return fail(bad_character(whole, offset + i, "[0-9a-fA-F]"));
    // The high digit comes first: for "3f" the byte becomes 0x03, then 0x03 << 4 | 0x0f = 0x3f.
    id.bytes[i / 2] = static_cast<std::uint8_t>(id.bytes[i / 2] << 4 | v);
  }
  return id;
}

Result<GenerationId> parse_hyphenated(std::string_view text, std::string_view whole, std::size_t offset) {
  static constexpr std::size_t kGroupLengths[] = {8, 4, 4, 4, 12};
  std::string digits;
  std::size_t group = 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') {
      // A hyphen in the fifth group is reported as a wrong length of that group; this also keeps
      // `group` at 4 or less, within kGroupLengths.
      if (group == 4 || length != kGroupLengths[group]) {
        return fail(fmt::format("invalid group length in group {}: expected {}, found {}", group + 1,
                                kGroupLengths[group], length));
      }
      ++group;
      length = 0;
      continue;
    }
    if (hex_value(text[i]) < 0) return fail(bad_character(whole, offset + i, "[0-9a-fA-F-]"));
    digits += text[i];
    ++length;
  }
  // Too few hyphens end up here: 8-4-4-17 is 36 characters long but has three hyphens, so the
  // message says 4 groups.
  if (group != 4) return fail(fmt::format("invalid group count: expected 5, found {}", group + 1));
  if (length != kGroupLengths[4]) {
    return fail(fmt::format("invalid group length in group 5: expected 12, found {}", length));
  }
  // The group lengths add up to 32 and each digit was checked above, so this call cannot fail.
  return parse_digits(digits, digits, 0);
}

}  // namespace

GenerationId GenerationId::random() {
  GenerationId id;
  uuid_generate_random(id.bytes.data());
  return id;
}

Result<GenerationId> GenerationId::parse(std::string_view text) {
  switch (text.size()) {
    case 32: return parse_digits(text, text, 0);
    case 36: return parse_hyphenated(text, text, 0);
    case 38:
      if (text.front() != '{') return fail(bad_character(text, 0, "`{`"));
      if (text.back() != '}') return fail(bad_character(text, 37, "`}`"));
      // Offset 1 counts the brace, so the first digit is position 2 in messages.
      return parse_hyphenated(text.substr(1, 36), text, 1);
    case 45:
      // The prefix is compared exactly, so "URN:UUID:" is refused although the digits may be in
      // either case.
      if (!text.starts_with(kUrnPrefix)) return fail("invalid format: expected the prefix `urn:uuid:`");
      return parse_hyphenated(text.substr(kUrnPrefix.size()), text, kUrnPrefix.size());
    default:
      return fail(fmt::format("invalid length: expected 32, 36, 38 or 45 characters, found {}", text.size()));
  }
}

std::string GenerationId::to_string() const {
  // 36 characters and the terminating NUL that uuid_unparse_lower writes.
  char text[37];
  uuid_unparse_lower(bytes.data(), text);
  return std::string(text, 36);
}

}  // namespace quorex::artifact_cache
