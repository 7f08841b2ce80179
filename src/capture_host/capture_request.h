#pragma once

// The envelopes of the capture protocol: the request a browser extension sends and the reply
// the host writes back.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture_host/capture_op.h"
#include "core/result.h"
#include "json/json.h"

namespace quorex::capture_host {

inline constexpr std::uint32_t kCaptureProtocolVersion = 1;

struct CaptureRequest {
  std::uint32_t v = 0;
  std::string id;
  CaptureOp op = CaptureOp::Ping;
  json::Value payload;  // null when absent
};

template <std::same_as<CaptureRequest> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("CaptureRequest", json::required("v", &T::v), json::required("id", &T::id),
                         json::required("op", &T::op), json::defaulted("payload", &T::payload));
}

// One request body: one value, white space around it allowed. The reader's message with its
// line and column.
Result<CaptureRequest> parse_capture_request(std::string_view body);

struct CaptureError {
  std::string code;  // "protocol", "payload", "destination", "list", "write", "open", "internal"
  std::string message;
};

struct CaptureResponse {
  std::string id;
  std::optional<json::Value> data;   // set when the operation succeeded
  std::optional<CaptureError> error;  // set when it failed
};

CaptureResponse capture_success(std::string id, json::Value data);
CaptureResponse capture_failure(std::string id, std::string code, std::string message);

// The compact reply body: `v`, `id`, `ok`, then `data` (every object's keys in byte order) or
// `error`. Fails when a text of the reply is not valid UTF-8.
Result<std::string> encode_capture_response(const CaptureResponse& response);

}  // namespace quorex::capture_host
