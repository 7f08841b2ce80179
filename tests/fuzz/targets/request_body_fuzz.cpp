// A request body as the channel reads it: the same tree as the plain reader gives, a refusal of a
// repeated key that stands before any fault the plain reader finds, or the plain reader's failure.

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <variant>

#include "json/read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = quorex::json::parse_request_body(text);
  auto plain = quorex::json::parse(text);
  if (body) {
    if (!plain || !(*plain == *body)) __builtin_trap();
  } else if (const auto* repeated = std::get_if<quorex::json::RepeatedKey>(&body.error())) {
    const auto at = [](const quorex::json::ReadError& e) { return std::pair(e.line, e.column); };
    if (!plain && at(plain.error()) < at(repeated->error)) __builtin_trap();
  } else if (plain && std::get<quorex::json::ReadError>(body.error()).message.find("duplicate field") == std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
