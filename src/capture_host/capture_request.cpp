/*
 * Reads a request body into a CaptureRequest and writes a CaptureResponse as compact JSON. The two
 * builders each fill one of data and error, and the encoder derives `ok` from data alone.
 */
#include "capture_host/capture_request.h"

#include "core/utf8.h"

namespace quorex::capture_host {

Result<CaptureRequest> parse_capture_request(std::string_view body) {
  auto request = json::from_text<CaptureRequest>(body);
  if (!request) return fail(request.error().display());
  return std::move(*request);
}

CaptureResponse capture_success(std::string id, json::Value data) {
  return CaptureResponse{std::move(id), std::move(data), std::nullopt};
}

CaptureResponse capture_failure(std::string id, std::string code, std::string message) {
  return CaptureResponse{std::move(id), std::nullopt, CaptureError{std::move(code), std::move(message)}};
}

Result<std::string> encode_capture_response(const CaptureResponse& response) {
  json::Writer w;
  w.begin_object();
  w.key("v");
  w.integer(kCaptureProtocolVersion);
  w.key("id");
  w.string(response.id);
  w.key("ok");
  w.boolean(response.data.has_value());
  if (response.data) {
    w.key("data");
    w.raw(*response.data);
  } else {
    const CaptureError fallback{"internal", "reply without data or error"};
    const CaptureError& error = response.error ? *response.error : fallback;
    w.key("error");
    w.begin_object();
    w.key("code");
    w.string(error.code);
    w.key("message");
    w.string(error.message);
    w.end_object();
  }
  w.end_object();
  std::string body = std::move(w).take();
  // One test over the finished body covers the id, the data and the error texts together.
  if (!is_valid_utf8(body)) return fail("a text of the reply is not valid UTF-8");
  return body;
}

}  // namespace quorex::capture_host
