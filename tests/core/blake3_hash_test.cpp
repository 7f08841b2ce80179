/*
 * Checks BLAKE3 hex digests against fixed values, then uses the one-shot function as the reference
 * for the streaming hasher.
 */
#include "core/blake3_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace quorex {
namespace {

TEST(Blake3Hash, KnownDigestsInLowerCaseHex) {
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(blake3_hex("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

// Byte-by-byte updates go through the single-block compression, one large update through the
// many-chunk SIMD kernels: both must agree.
TEST(Blake3Hash, StreamingMatchesOneShotAcrossChunkBoundaries) {
  std::string input;
  // The fill repeats every 251 bytes and 1024 % 251 is 20, so neighbouring 1024-byte chunks differ
  // and a mixed-up chunk order would change the digest.
  for (int i = 0; i < 70 * 1024 + 7; ++i) input += static_cast<char>(i % 251);
  for (std::size_t length : {1023u, 1024u, 1025u, 8u * 1024u, static_cast<unsigned>(input.size())}) {
    const std::string_view part(input.data(), length);
    Blake3Hasher bytewise;
    for (char c : part) bytewise.update(std::string_view(&c, 1));
    EXPECT_EQ(bytewise.hex_digest(), blake3_hex(part)) << length;
  }
  Blake3Hasher hasher;
  hasher.update("ab");
  // Taking a digest must not finish the hasher: the later "c" still continues from "ab".
  const auto first = hasher.hex_digest();
  hasher.update("c");
  EXPECT_EQ(first, blake3_hex("ab"));
  EXPECT_EQ(hasher.hex_digest(), blake3_hex("abc"));
}

}  // namespace
}  // namespace quorex
