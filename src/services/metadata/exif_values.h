#pragma once

// Typed EXIF field values and their display texts.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quorex::metadata {

template <class T>
struct ExifFraction {
  T numerator = 0;
  T denominator = 0;
  friend bool operator==(const ExifFraction&, const ExifFraction&) = default;
};

// The tagged arrays an IFD entry holds, one alternative per TIFF type code; a code the reader
// does not know keeps its number, count and raw offset word.
struct ExifBytes { std::vector<std::uint8_t> values; };
struct ExifAscii { std::vector<std::string> strings; };  // split at their NUL terminators
struct ExifShorts { std::vector<std::uint16_t> values; };
struct ExifLongs { std::vector<std::uint32_t> values; };
struct ExifRationals { std::vector<ExifFraction<std::uint32_t>> values; };
struct ExifSignedBytes { std::vector<std::int8_t> values; };
struct ExifUndefined { std::string bytes; };
struct ExifSignedShorts { std::vector<std::int16_t> values; };
struct ExifSignedLongs { std::vector<std::int32_t> values; };
struct ExifSignedRationals { std::vector<ExifFraction<std::int32_t>> values; };
struct ExifFloats { std::vector<float> values; };
struct ExifDoubles { std::vector<double> values; };
struct ExifUnknown {
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t offset = 0;
};

using ExifValue = std::variant<ExifBytes, ExifAscii, ExifShorts, ExifLongs, ExifRationals, ExifSignedBytes,
                               ExifUndefined, ExifSignedShorts, ExifSignedLongs, ExifSignedRationals, ExifFloats,
                               ExifDoubles, ExifUnknown>;

// One text per element, in element order.
std::vector<std::string> exif_ascii_to_texts(const std::vector<std::string>& strings);
std::vector<std::string> exif_shorts_to_texts(const std::vector<std::uint16_t>& values);
std::vector<std::string> exif_longs_to_texts(const std::vector<std::uint32_t>& values);
std::vector<std::string> exif_rationals_to_texts(const std::vector<ExifFraction<std::uint32_t>>& values);
std::vector<std::string> exif_signed_bytes_to_texts(const std::vector<std::int8_t>& values);
std::vector<std::string> exif_signed_shorts_to_texts(const std::vector<std::int16_t>& values);
std::vector<std::string> exif_signed_longs_to_texts(const std::vector<std::int32_t>& values);
std::vector<std::string> exif_signed_rationals_to_texts(const std::vector<ExifFraction<std::int32_t>>& values);
// Shortest round-trip decimals in positional notation: 0.1, 1, -0, NaN, inf, -inf.
std::vector<std::string> exif_floats_to_texts(const std::vector<float>& values);
std::vector<std::string> exif_doubles_to_texts(const std::vector<double>& values);

// The display text of a whole value: element texts joined by ", "; BYTE as "Byte([1, 2])";
// UNDEFINED as text or "[n bytes of undefined data]"; unknown types as "Unknown(type, count, offset)".
std::string collect_exif_field_values(const ExifValue& value);

}  // namespace quorex::metadata
