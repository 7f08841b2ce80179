/*
 * Runs fixed byte strings through first_utf8_error, is_valid_utf8 and to_utf8_lossy and checks
 * that the three agree. The parameterized suite pairs each input with the exact text of its first
 * fault and requires is_valid_utf8 to give the matching yes or no. The lossy test compares the
 * replaced text, then passes it back to is_valid_utf8, since the result must itself be valid.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace quorex {
namespace {

struct Utf8Case {
  std::string bytes;
  std::string described;  // "" for valid text
};

class FirstUtf8Error : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FirstUtf8Error, DescribesTheFirstBadSequence) {
  const auto error = first_utf8_error(GetParam().bytes);
  EXPECT_EQ(error ? error->describe() : "", GetParam().described);
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), !error);
}

// "Incomplete" is kept for input that ends inside a sequence that was correct so far: \xE2\x82 at
// the end is incomplete, while in \xE2\x82z the third byte is wrong and the two bytes before it
// are reported as invalid. Indexes count bytes from zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUtf8Error,
    ::testing::Values(Utf8Case{"", ""}, Utf8Case{"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", ""},
                      Utf8Case{"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
                      Utf8Case{"ab\xE9z", "invalid utf-8 sequence of 1 bytes from index 2"},
                      Utf8Case{"\xC3", "incomplete utf-8 byte sequence from index 0"},
                      Utf8Case{"x\xE2\x82", "incomplete utf-8 byte sequence from index 1"},
                      // A lead byte whose second byte is out of its range stops after one byte.
                      Utf8Case{"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
                      Utf8Case{"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
                      Utf8Case{"\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 0"},
                      Utf8Case{"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0"},
                      Utf8Case{"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
                      Utf8Case{"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
                      // Faults after, between and at the end of long plain runs.
                      Utf8Case{"01234567\xE9z", "invalid utf-8 sequence of 1 bytes from index 8"},
                      Utf8Case{"0123456789abcdef\xC3", "incomplete utf-8 byte sequence from index 16"},
                      Utf8Case{"0123456789abcdef\xC3\xA9 0123456789abcdef", ""}));

// \xe2\x82 could still begin a character, so both bytes share one U+FFFD. After \xed the byte \xa0
// is already out of range, so the three bytes of \xed\xa0\x80 are replaced one by one.
TEST(Utf8Lossy, EachMaximalInvalidSequenceBecomesOneReplacement) {
  // Literals such as "a\xff" "b" are split because a hex escape swallows every hex digit after it,
  // and b is one.
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xff" "b", "a\uFFFDb"},
      {"\xe2\x82", "\uFFFD"},                // truncated three-byte sequence
      {"\xe2\x82" "x", "\uFFFDx"},
      {"\xf0\x9f\x98", "\uFFFD"},            // truncated four-byte sequence
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is no sequence at all
      {"\xc0\xaf", "\uFFFD\uFFFD"},          // overlong
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << c.bytes;
    EXPECT_TRUE(is_valid_utf8(to_utf8_lossy(c.bytes)));
  }
}

}  // namespace
}  // namespace quorex
