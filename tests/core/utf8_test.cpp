#include "core/utf8.h"

#include <gtest/gtest.h>

namespace quorex {
namespace {

TEST(Utf8Lossy, EachMaximalInvalidSequenceBecomesOneReplacement) {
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
