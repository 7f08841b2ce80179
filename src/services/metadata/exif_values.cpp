/*
 * Turns decoded EXIF values into display text, keeping no state between calls.
 * collect_exif_field_values picks a converter by the alternative the variant holds. The list
 * converters make one text per element through a shared mapping helper, and the results are then
 * joined with commas. Byte lists, undefined data and unknown types have forms of their own.
 */
#include "services/metadata/exif_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/overloaded.h"
#include "core/utf8.h"

namespace quorex::metadata {
namespace {

// The longest 64-bit integer takes 20 characters, sign included, so 24 always suffice and the
// error code of to_chars needs no check.
template <class T>
std::string integer_text(T value) {
  std::array<char, 24> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return std::string(buffer.data(), end);
}

// Fixed notation spells out the largest double (309 digits) and the smallest subnormal
// (324 digits after the point), so the buffer holds both.
template <class T>
std::string decimal_text(T value) {
  // NaN and the infinities are named before to_chars sees them, which fixes their spelling; a NaN
  // with its sign bit set still reads "NaN".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 400> buffer{};
  // With no precision given, to_chars writes the fewest digits that read back as the same T. The
  // type therefore matters: the float 0.1 gives "0.1", but widened to double first it would give
  // 0.10000000149011612.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

// Keeps order and count, so an element with an empty text still holds its place; an empty list
// gives an empty list.
template <class T, class F>
std::vector<std::string> each(const std::vector<T>& values, F&& text) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(text(value));
  return out;
}

// The fraction is neither reduced nor divided: 10/20 stays "10/20", and a zero denominator is
// simply printed, as in "1/0".
template <class T>
std::string fraction_text(const ExifFraction<T>& value) {
  return integer_text(value.numerator) + "/" + integer_text(value.denominator);
}

// An empty list gives an empty text, and a single element gets no separator.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

// Zero, line feed (10) and carriage return (13) do not count, nor do octets from 128 up; tab (9)
// does. Zero has to pass because undefined_text expects it in code prefixes and as padding.
bool is_control_octet(unsigned char c) {
  return (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127;
}

// One control octet anywhere makes the whole value binary, and the size reported then covers every
// byte, a code prefix included. Otherwise the prefix and the outer NULs go: the 11 bytes
// "ASCII\0\0\0Hi\0" give "Hi". An empty value reads "[0 bytes of undefined data]".
std::string undefined_text(std::string_view bytes) {
  bool binary = bytes.empty();
  for (const unsigned char c : bytes) binary = binary || is_control_octet(c);
  if (binary) return "[" + std::to_string(bytes.size()) + " bytes of undefined data]";
  using namespace std::string_view_literals;
  // The sv suffix keeps the embedded NULs, so each prefix is its full eight bytes. Built from a
  // plain character pointer, a view would end at the first NUL and leave the padding unmatched.
  static constexpr std::array kCodePrefixes{"ASCII\0\0\0"sv, "UNICODE\0"sv, "JIS\0\0\0\0\0"sv};
  for (const auto prefix : kCodePrefixes) {
    if (bytes.starts_with(prefix)) {
      bytes.remove_prefix(prefix.size());
      break;
    }
  }
  std::string text = to_utf8_lossy(bytes);
  const auto first = text.find_first_not_of('\0');
  // Four zero bytes are not binary by the test above, so they end here as an empty text; without
  // this return, substr would be given npos as its start.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of('\0');
  return text.substr(first, last - first + 1);
}

// The brackets stay even without elements: an empty list gives "Byte([])".
std::string bytes_text(const std::vector<std::uint8_t>& values) {
  return "Byte([" + joined(each(values, [](std::uint8_t v) { return integer_text(unsigned{v}); })) + "])";
}

}  // namespace

// Each string is converted by itself and none is dropped, so "a" followed by an empty string is
// later joined as "a, ".
std::vector<std::string> exif_ascii_to_texts(const std::vector<std::string>& strings) {
  return each(strings, [](const std::string& s) { return to_utf8_lossy(s); });
}
std::vector<std::string> exif_shorts_to_texts(const std::vector<std::uint16_t>& values) {
  return each(values, [](std::uint16_t v) { return integer_text(v); });
}
std::vector<std::string> exif_longs_to_texts(const std::vector<std::uint32_t>& values) {
  return each(values, [](std::uint32_t v) { return integer_text(v); });
}
std::vector<std::string> exif_rationals_to_texts(const std::vector<ExifFraction<std::uint32_t>>& values) {
  return each(values, [](const auto& v) { return fraction_text(v); });
}
std::vector<std::string> exif_signed_bytes_to_texts(const std::vector<std::int8_t>& values) {
  return each(values, [](std::int8_t v) { return integer_text(int{v}); });
}
std::vector<std::string> exif_signed_shorts_to_texts(const std::vector<std::int16_t>& values) {
  return each(values, [](std::int16_t v) { return integer_text(v); });
}
std::vector<std::string> exif_signed_longs_to_texts(const std::vector<std::int32_t>& values) {
  return each(values, [](std::int32_t v) { return integer_text(v); });
}
std::vector<std::string> exif_signed_rationals_to_texts(const std::vector<ExifFraction<std::int32_t>>& values) {
  return each(values, [](const auto& v) { return fraction_text(v); });
}
std::vector<std::string> exif_floats_to_texts(const std::vector<float>& values) {
  return each(values, [](float v) { return decimal_text(v); });
}
std::vector<std::string> exif_doubles_to_texts(const std::vector<double>& values) {
  return each(values, [](double v) { return decimal_text(v); });
}

// There is one lambda per alternative and no catch-all, so a new alternative in ExifValue stops
// this from compiling until it gets a text here.
std::string collect_exif_field_values(const ExifValue& value) {
  return std::visit(Overloaded{
                        [](const ExifBytes& v) { return bytes_text(v.values); },
                        [](const ExifAscii& v) { return joined(exif_ascii_to_texts(v.strings)); },
                        [](const ExifShorts& v) { return joined(exif_shorts_to_texts(v.values)); },
                        [](const ExifLongs& v) { return joined(exif_longs_to_texts(v.values)); },
                        [](const ExifRationals& v) { return joined(exif_rationals_to_texts(v.values)); },
                        [](const ExifSignedBytes& v) { return joined(exif_signed_bytes_to_texts(v.values)); },
                        [](const ExifUndefined& v) { return undefined_text(v.bytes); },
                        [](const ExifSignedShorts& v) { return joined(exif_signed_shorts_to_texts(v.values)); },
                        [](const ExifSignedLongs& v) { return joined(exif_signed_longs_to_texts(v.values)); },
                        [](const ExifSignedRationals& v) { return joined(exif_signed_rationals_to_texts(v.values)); },
                        [](const ExifFloats& v) { return joined(exif_floats_to_texts(v.values)); },
                        [](const ExifDoubles& v) { return joined(exif_doubles_to_texts(v.values)); },
                        [](const ExifUnknown& v) {
                          // The numbers appear as stored, in decimal: type 99, count 2 and offset
                          // 8 give "Unknown(99, 2, 8)".
                          return "Unknown(" + integer_text(v.type) + ", " + integer_text(v.count) + ", " +
                                 integer_text(v.offset) + ")";
                        },
                    },
                    value);
}

}  // namespace quorex::metadata
