#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <blake3.h>

namespace quorex {

// BLAKE3 in its plain (unkeyed) mode with the standard 32-byte output.
class Blake3Hasher {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Blake3Hasher();
  void update(std::string_view bytes);
  // Does not reset the hasher; more input may follow.
  Digest digest() const;
  std::string hex_digest() const;

 private:
  blake3_hasher state_;
};

// 64 lower-case hexadecimal digits.
std::string blake3_hex(std::string_view bytes);
std::string to_hex(const Blake3Hasher::Digest& digest);

}  // namespace quorex
