/*
 * Checks UTF-8, locates its first error and converts other bytes to it. The validity check decodes
 * each character and tests its value, while the error finder and the lossy conversion judge byte
 * ranges, which also tells them how long a broken sequence is. The lossy conversion copies valid
 * stretches whole and puts one U+FFFD for each broken sequence.
 */
#include "core/utf8.h"

#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace quorex {

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Plain ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      // Copied with memcpy because p need not be aligned for a 64-bit read.
      std::memcpy(&word, p, sizeof word);
      // The mask picks the top bit of each byte, so any non-ASCII byte sends the block to the
      // byte-wise code below.
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p == end) break;
    std::uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The character needs extra + 1 bytes, so the reads of p[i] below stay inside the text.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The least value each length may encode, indexed by extra. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; surrogates and values past 0x10FFFF are refused too.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

std::string Utf8Error::describe() const {
  if (error_length) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_length, valid_up_to);
  return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

namespace {

bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The accepted range of the byte after a lead byte; later bytes are plain continuations.
bool second_byte_fits(std::uint8_t lead, std::uint8_t b) {
  // E0 and F0 have a raised lower bound to shut out overlong forms, ED a lowered upper bound to
  // shut out surrogates, and F4 one to stay within U+10FFFF.
  if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
  if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
  if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
  if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  return continuation(b);
}

}  // namespace

std::optional<Utf8Error> first_utf8_error(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    std::size_t width = 0;
    if (lead < 0x80) {
      width = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
    } else {
      // A stray continuation byte, C0, C1 or F5 and above can never start a character.
      return Utf8Error{i, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
      // All bytes so far fit, so the text is cut short rather than wrong.
      if (i + k >= size) return Utf8Error{i, std::nullopt};
      const bool fits = k == 1 ? second_byte_fits(lead, bytes[i + k]) : continuation(bytes[i + k]);
      // The misfit byte is not counted: E2 82 41 gives length 2, and 41 may start a new character.
      if (!fits) return Utf8Error{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

namespace {

// How many bytes at `p` begin a valid UTF-8 sequence (at least one), and whether they
// complete it.
std::size_t sequence_prefix(const std::uint8_t* p, const std::uint8_t* end, bool& complete) {
  std::uint8_t c = p[0];
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  complete = false;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i < need && p + i < end; ++i) {
    if (p[i] < lo || p[i] > hi) return i;
    // The narrowed range holds for the second byte only.
    lo = 0x80;
    hi = 0xBF;
  }
  // False here when the input ended before the sequence did.
  complete = i == need;
  return i;
}

}  // namespace

void append_utf8_lossy(std::string& out, std::string_view bytes) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* p = begin;
  const auto* end = p + bytes.size();
  // Start of the bytes not yet copied to out; they are appended in one go at the next error or at
  // the end.
  const auto* run = p;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    bool complete;
    std::size_t n = sequence_prefix(p, end, complete);
    if (!complete) {
      out.append(bytes.data() + (run - begin), static_cast<std::size_t>(p - run));
      out += "\xEF\xBF\xBD";
      // Skips the broken bytes only: 41 E2 82 42 becomes "A", one U+FFFD and "B".
      run = p + n;
    }
    p += n;
  }
  out.append(bytes.data() + (run - begin), static_cast<std::size_t>(p - run));
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_utf8_lossy(out, bytes);
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes hold any code from 0x80 to 0xFF: E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace quorex
