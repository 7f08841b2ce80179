#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex {

// A 128-bit identifier, written as 36-character lower-case hyphenated text.
class Uuid {
 public:
  Uuid() = default;
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  static Uuid random_v4();

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  std::string to_string() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  // Byte order, compared as two big-endian words: ids are sorted by the million.
  friend std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) {
    const std::uint64_t a_high = a.word(0), b_high = b.word(0);
    if (a_high != b_high) return a_high <=> b_high;
    return a.word(8) <=> b.word(8);
  }

 private:
  std::uint64_t word(std::size_t at) const {
    std::uint64_t word;
    std::memcpy(&word, bytes_.data() + at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }

  std::array<std::uint8_t, 16> bytes_{};
};

// Accepts 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form, that form in braces, or
// behind "urn:uuid:"; digits of either case; no version or variant required. The error is
// the reason, e.g. "invalid length: found 3". Positions and group numbers count from 1.
Result<Uuid> parse_uuid(std::string_view text);

}  // namespace quorex

template <>
struct std::hash<quorex::Uuid> {
  std::size_t operator()(const quorex::Uuid& id) const noexcept {
    std::uint64_t h = 14695981039346656037ULL;
    for (std::uint8_t b : id.bytes()) h = (h ^ b) * 1099511628211ULL;
    return static_cast<std::size_t>(h);
  }
};
