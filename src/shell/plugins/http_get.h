#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpGet {
  std::string url;
  HttpHeaders headers;
  std::chrono::milliseconds timeout{30000};
  std::size_t max_bytes = 1024 * 1024;
  // For a success status: the announced length when the body begins (nothing when none was
  // announced), then the size of each piece of the body as it arrives.
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::size_t bytes)> on_chunk;
};

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// One GET, following redirects; blocks for up to the timeout. Any status is an answer;
// a failure to get one is the error "<url>: <reason>".
Result<HttpAnswer> http_get(const HttpGet& request);

}  // namespace quorex::shell
