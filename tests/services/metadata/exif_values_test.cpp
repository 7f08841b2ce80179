/*
 * Checks how EXIF values of each type are written as text. The first two tests cover the step from
 * raw elements to one text per element, with the number formats at their extremes. The last covers
 * the step from a whole field to a single string, where elements are joined by a comma and a space
 * and undefined data is shown as text or as a byte count.
 */
#include "services/metadata/exif_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorex::metadata {
namespace {

using Texts = std::vector<std::string>;

struct StepCase {
  const char* name;
  Texts actual;
  Texts expected;
};

TEST(ExifValueTexts, EachTypeGivesOneTextPerElement) {
  // The float nearest 0.1 is slightly larger. It must print as the shortest text that reads back
  // as the same float; widened to double first, it would print as 0.10000000149011612.
  const float tenth = 0.1f;
  // Rationals stay as stored pairs, so nothing is divided: 5/0 is harmless, and so is the lowest
  // 32-bit number over -1, whose quotient would overflow. In the last case a sequence cut short
  // after two bytes gives one replacement character.
  const std::vector<StepCase> cases = {
      {"empty value", exif_shorts_to_texts({}), {}},
      {"shorts in element order", exif_shorts_to_texts({3, 0, 65535}), {"3", "0", "65535"}},
      {"longs", exif_longs_to_texts({0, 4294967295u}), {"0", "4294967295"}},
      {"rational not reduced", exif_rationals_to_texts({{72, 1}, {28, 10}, {5, 0}}), {"72/1", "28/10", "5/0"}},
      {"signed rational", exif_signed_rationals_to_texts({{-1, 3}, {std::numeric_limits<std::int32_t>::min(), -1}}),
       {"-1/3", "-2147483648/-1"}},
      {"signed bytes", exif_signed_bytes_to_texts({-128, 0, 127}), {"-128", "0", "127"}},
      {"signed shorts", exif_signed_shorts_to_texts({-32768, 42}), {"-32768", "42"}},
      {"signed longs", exif_signed_longs_to_texts({std::numeric_limits<std::int32_t>::min(), 7}),
       {"-2147483648", "7"}},
      {"float nearest a tenth", exif_floats_to_texts({tenth, 2.0f, -0.0f, 1.5e-7f}), {"0.1", "2", "-0", "0.00000015"}},
      {"float specials", exif_floats_to_texts({std::nanf(""), std::numeric_limits<float>::infinity(),
                                               -std::numeric_limits<float>::infinity()}),
       {"NaN", "inf", "-inf"}},
      {"double whole and huge", exif_doubles_to_texts({1.0, 1e21, -2.5}), {"1", "1000000000000000000000", "-2.5"}},
      {"double tiny spelled out", exif_doubles_to_texts({1e-10}), {"0.0000000001"}},
      {"ascii strings", exif_ascii_to_texts({"Canon", "EOS R5"}), {"Canon", "EOS R5"}},
      {"ascii invalid octet", exif_ascii_to_texts({"a\xFF" "b", "\xE2\x82"}), {"a\uFFFD" "b", "\uFFFD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(ExifValueTexts, ExtremeDoublesAreWrittenInFullWithoutExponent) {
  const std::string largest = exif_doubles_to_texts({std::numeric_limits<double>::max()}).at(0);
  // The largest double is about 1.8e308, which takes 309 digits before the point.
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_TRUE(largest.starts_with("17976931348623157")) << largest;
  EXPECT_EQ(largest.find_first_not_of("0123456789"), std::string::npos) << largest;

  const std::string smallest = exif_doubles_to_texts({std::numeric_limits<double>::denorm_min()}).at(0);
  // The smallest double is about 4.94e-324, but 5e-324 is the shortest text that identifies it:
  // 323 zeros after the point, then a 5.
  EXPECT_EQ(smallest, "0." + std::string(323, '0') + "5");
}

struct FieldCase {
  const char* name;
  ExifValue value;
  std::string expected;
};

TEST(ExifValueTexts, FieldTextJoinsElementsAndFormsTheOtherTypes) {
  using namespace std::string_literals;
  // An undefined value may open with an eight-byte character code, padded with NULs, which is
  // removed. The s suffix keeps those NULs in the literal. A byte count covers the whole value: 8
  // bytes of prefix and 3 of "a\tb" make 11.
  const std::vector<FieldCase> cases = {
      {"shorts joined", ExifShorts{{1, 2, 3}}, "1, 2, 3"},
      {"rationals joined", ExifRationals{{{1, 200}, {28, 10}}}, "1/200, 28/10"},
      {"ascii strings joined", ExifAscii{{"abc", "def"}}, "abc, def"},
      {"bytes", ExifBytes{{0, 1, 255}}, "Byte([0, 1, 255])"},
      {"no bytes", ExifBytes{{}}, "Byte([])"},
      {"unknown type", ExifUnknown{13, 2, 4660}, "Unknown(13, 2, 4660)"},
      {"undefined version", ExifUndefined{"0232"}, "0232"},
      {"undefined ascii comment", ExifUndefined{"ASCII\0\0\0Hello\0\0"s}, "Hello"},
      {"undefined unicode prefix", ExifUndefined{"UNICODE\0Hi"s}, "Hi"},
      {"undefined jis prefix", ExifUndefined{"JIS\0\0\0\0\0x"s}, "x"},
      {"prefix not padded stays", ExifUndefined{"ASCIIabcHi"s}, "ASCIIabcHi"},
      {"nul trimmed both ends", ExifUndefined{"\0\0mid\0dle\0"s}, "mid\0dle"s},
      {"only nul", ExifUndefined{"\0\0\0"s}, ""},
      {"tab is binary", ExifUndefined{"ASCII\0\0\0a\tb"s}, "[11 bytes of undefined data]"},
      {"delete is binary", ExifUndefined{"a\x7F"s}, "[2 bytes of undefined data]"},
      {"empty undefined", ExifUndefined{""}, "[0 bytes of undefined data]"},
      {"line feed and carriage return are text", ExifUndefined{"a\nb\rc"s}, "a\nb\rc"},
      {"invalid utf-8 replaced", ExifUndefined{"a\xC3"s}, "a\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_exif_field_values(c.value), c.expected) << c.name;
}

}  // namespace
}  // namespace quorex::metadata
