/*
 * Streams bytes into the BLAKE3 library's state and turns the resulting digest into lower-case
 * hex; blake3_hex runs those steps in order for one text already in memory.
 */
#include "core/blake3_hash.h"

namespace quorex {

Blake3Hasher::Blake3Hasher() { blake3_hasher_init(&state_); }

void Blake3Hasher::update(std::string_view bytes) { blake3_hasher_update(&state_, bytes.data(), bytes.size()); }

Blake3Hasher::Digest Blake3Hasher::digest() const {
  Digest out{};
  blake3_hasher_finalize(&state_, out.data(), out.size());
  return out;
}

std::string Blake3Hasher::hex_digest() const { return to_hex(digest()); }

std::string to_hex(const Blake3Hasher::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    // The high half goes first, so byte 0xA7 gives 'a' then '7'.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
  }
  return out;
}

std::string blake3_hex(std::string_view bytes) {
  Blake3Hasher hasher;
  hasher.update(bytes);
  return hasher.hex_digest();
}

}  // namespace quorex
