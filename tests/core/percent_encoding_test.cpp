/*
 * Checks that any listed byte string becomes escaped text and decodes back to the same bytes, with
 * valid UTF-8 left readable.
 */
#include "core/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quorex {
namespace {

TEST(PercentEncodingTest, BytesThatAreNotUtf8TravelAsEscapesAndComeBackWhole) {
  struct Case {
    std::string bytes;
    std::string encoded;
  };
  // A literal % is escaped too: otherwise the text %E9 and the byte E9 would both encode as %E9
  // and decode alike. Truncated sequences and the surrogate ED A0 80 count as invalid, so each of
  // their bytes is escaped.
  const Case cases[] = {
      {"/tmp/plain.txt", "/tmp/plain.txt"},
      {"/tmp/caf\xc3\xa9.txt", "/tmp/caf\xc3\xa9.txt"},
      {"/tmp/caf\xe9.txt", "/tmp/caf%E9.txt"},
      {"/tmp/100%.txt", "/tmp/100%25.txt"},
      {"/tmp/%E9\xe9", "/tmp/%25E9%E9"},
      {"/a\xff\xfe/b\xc3", "/a%FF%FE/b%C3"},
      {"/cut\xe2\x82", "/cut%E2%82"},
      {"/\xed\xa0\x80", "/%ED%A0%80"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode_invalid_utf8(c.bytes), c.encoded) << c.encoded;
    EXPECT_EQ(percent_decode(percent_encode_invalid_utf8(c.bytes)), c.bytes) << c.encoded;
  }
}

}  // namespace
}  // namespace quorex
