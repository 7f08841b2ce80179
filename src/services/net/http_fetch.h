#pragma once

// One GET of an http or https address with libcurl: redirects limited and kept to http and
// https, a connect limit, a stall limit (no byte arriving for so long ends it), an optional
// total limit, and a body cap enforced while the body streams. No cookie engine, no .netrc and
// no header beyond the User-Agent, so nothing of the program's own goes out.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

using CURLU = struct Curl_URL;

namespace quorex::net {

struct HttpFetchOptions {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds stall_timeout{30'000};
  std::optional<std::chrono::milliseconds> total_timeout;
  long max_redirects = 5;
  std::size_t max_body_bytes = 0;
  std::string too_large;  // the refusal when the body passes max_body_bytes
  std::string user_agent;
};

// Reads one header of the final response; none when it is absent or not visible ASCII.
using HeaderLookup = std::function<std::optional<std::string>(const char* name)>;

// The checks of the final response before any of its body is kept, in order: its status, the
// body cap against its Content-Length, then its headers. A text refuses it.
struct ResponseChecks {
  std::function<std::optional<std::string>(long status)> status;
  std::function<std::optional<std::string>(const HeaderLookup& header)> headers;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpFetchError {
  enum class Stage {
    Refused,         // the check or the body cap refused it: `text` is the refusal
    BeforeResponse,  // no final response arrived: `text` is the client's cause
    WhileReading,    // the body could not be read whole: `text` is the client's cause
  };
  Stage stage = Stage::Refused;
  std::string text;
};

// Fetches `url`, which has been parsed and checked to be http or https.
Result<HttpResponse, HttpFetchError> http_fetch(CURLU* url, const HttpFetchOptions& options,
                                                const ResponseChecks& checks);

}  // namespace quorex::net
