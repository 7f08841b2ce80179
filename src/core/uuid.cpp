/*
 * Makes random UUIDs, writes them in lower-case hyphenated form and parses them from text. Parsing
 * first tries the plain 36-character form without allocating. Whatever fails there goes through a
 * slower path that also takes 32 bare digits, braces and the "urn:uuid:" prefix, and that finds
 * the exact reason to report for bad text. Both paths accept digits of either case.
 */
#include "core/uuid.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

namespace quorex {

namespace {

// Each byte's hex digit value, -1 for a byte that is no digit.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
int hex_value(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The first character that is neither a hex digit nor a hyphen, with its 1-based
// character position in the whole text.
std::string first_invalid_character(std::string_view text, std::string_view core) {
  std::size_t position = 1;
  // core must be a view into text, since the pointers are subtracted. The characters skipped still
  // count: after "{" the first one of core is at position 2.
  std::size_t offset = static_cast<std::size_t>(core.data() - text.data());
  for (std::size_t i = 0; i < offset;) {
    i += sequence_length(static_cast<unsigned char>(text[i]));
    ++position;
  }
  for (std::size_t i = 0; i < core.size();) {
    // Clamped so that a sequence cut off by the end of core does not carry the index past it.
    std::size_t width = std::min(sequence_length(static_cast<unsigned char>(core[i])), core.size() - i);
    if (core[i] != '-' && hex_value(core[i]) < 0) {
      return fmt::format("invalid character: found `{}` at {}", core.substr(i, width), position);
    }
    i += width;
    ++position;
  }
  // An empty string tells the caller that no bad character was found.
  return {};
}

}  // namespace

Uuid Uuid::random_v4() {
  uuid_t raw;
  // libuuid sets the version and variant bits itself.
  uuid_generate_random(raw);
  std::array<std::uint8_t, 16> bytes;
  std::copy(std::begin(raw), std::end(raw), bytes.begin());
  return Uuid(bytes);
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens before these bytes land at text positions 8, 13, 18 and 23.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes_[i] >> 4]);
    text.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return text;
}

Result<Uuid> parse_uuid(std::string_view text) {
  // The hyphenated form, read in place; any other text, or a bad digit, takes the checked way.
  if (text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-') {
    // Each byte's two digits; a byte that is no digit leaves `digits` negative.
    static constexpr std::uint8_t kPairs[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    std::array<std::uint8_t, 16> bytes;
    int digits = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const int high = hex_value(text[kPairs[i]]);
      const int low = hex_value(text[kPairs[i] + 1]);
      // A -1 from either digit sets the sign bit, and OR never clears it, so one test after the
      // loop covers all 32 digits.
      digits |= high | low;
      bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (digits >= 0) return Uuid(bytes);
  }
  std::string_view core = text;
  bool wrapped = false;
  // 45 is the 9-character prefix plus 36, and 38 is 36 plus two braces. The prefix is matched
  // exactly: "URN:uuid:" stays in core and is reported for its "U" at 1.
  if (text.size() == 45 && text.starts_with("urn:uuid:")) {
    core = text.substr(9);
    wrapped = true;
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    core = text.substr(1, 36);
    wrapped = true;
  }
  // Comes before the length checks, so a bad character is the reason given even when the length is
  // wrong too. It also leaves only hex digits and hyphens for the code below.
  if (std::string reason = first_invalid_character(text, core); !reason.empty()) return fail(std::move(reason));

  std::string digits;
  if (core.find('-') == std::string_view::npos) {
    // Bare digits are accepted only without a wrapper, and the length reported is that of the
    // whole text.
    if (wrapped || core.size() != 32) return fail(fmt::format("invalid length: found {}", text.size()));
    digits = core;
  } else {
    static constexpr std::size_t kGroupLengths[] = {8, 4, 4, 4, 12};
    std::vector<std::string_view> groups;
    for (std::size_t start = 0;;) {
      std::size_t dash = core.find('-', start);
      // The piece after the last hyphen is pushed as well, even if empty, so n hyphens give n + 1
      // groups.
      groups.push_back(core.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
      if (dash == std::string_view::npos) break;
      start = dash + 1;
    }
    if (groups.size() != 5) return fail(fmt::format("invalid group count: expected 5, found {}", groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].size() != kGroupLengths[g]) {
        return fail(fmt::format("invalid group length in group {}: expected {}, found {}", g + 1, kGroupLengths[g],
                                groups[g].size()));
      }
      digits += groups[g];
    }
  }
  if (digits.size() != 32) return fail("failed to parse a UUID");
  std::array<std::uint8_t, 16> bytes;
  for (std::size_t i = 0; i < 16; ++i) {
    // Two digits make a byte: "7f" gives 7 << 4 | 15, or 127. No lookup yields -1, as every
    // character was checked above and the hyphens are gone.
    bytes[i] = static_cast<std::uint8_t>(hex_value(digits[2 * i]) << 4 | hex_value(digits[2 * i + 1]));
  }
  return Uuid(bytes);
}

}  // namespace quorex
