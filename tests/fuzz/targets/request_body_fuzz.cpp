// A request body as the channel reads it: the same tree as the plain reader gives, or a refusal of
// a repeated key in text the plain reader accepts, or the plain reader's own failure.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "json/read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = quorex::json::parse_request_body(text);
  auto plain = quorex::json::parse(text);
  if (body) {
    if (!plain || !(*plain == *body)) __builtin_trap();
  } else if (std::holds_alternative<quorex::json::RepeatedKey>(body.error())) {
    if (!plain) __builtin_trap();
  } else if (plain && std::get<quorex::json::ReadError>(body.error()).message.find("duplicate field") == std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
