#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorex::testing {

// One native message: the body's length in native byte order, then the body.
inline std::string native_frame(std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  return out + std::string(body);
}

}  // namespace quorex::testing
