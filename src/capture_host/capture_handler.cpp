/*
 * Maps one request to exactly one reply. The version is checked first, then the operation picks a
 * branch, and each step that fails becomes a failure reply whose code tells the stage. The
 * finished result passes a last text check before it is handed back. The store and the program
 * starter come in through the host, and no state is kept here between requests.
 */
#include "capture_host/capture_handler.h"

#include <vector>

#include <fmt/format.h>

#include "capture_host/capture_destinations.h"
#include "capture_host/capture_records.h"
#include "capture_host/capture_write.h"
#include "capture_host/pending_capture_open.h"
#include "core/utf8.h"

namespace quorex::capture_host {

namespace {

// Every text of a value tree is valid UTF-8, so the reply can be written.
bool texts_valid(const json::Value& value) {
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The
  // pointers stay valid because the tree is not changed during the walk.
  std::vector<const json::Value*> pending{&value};
  while (!pending.empty()) {
    const json::Value* next = pending.back();
    pending.pop_back();
    if (next->is_string() && !is_valid_utf8(next->get_ref<const std::string&>())) return false;
    if (next->is_object()) {
      for (const auto& [key, item] : next->items()) {
        // Keys are written to the reply as well, so they must pass the same test as the values.
        if (!is_valid_utf8(key)) return false;
        pending.push_back(&item);
      }
    } else if (next->is_array()) {
      for (const auto& item : *next) pending.push_back(&item);
    }
  }
  return true;
}

CaptureResponse answer_open(const CaptureHost& host, const CaptureRequest& request) {
  auto payload = read_payload<OpenPayload>(request.payload);
  if (!payload) return capture_failure(request.id, "payload", payload.error());
  // The order matters: a refused target leaves nothing stored and starts nothing, and the record
  // must be in place before the program that takes it is started.
  if (auto checked = check_capture_open_target(host.store, *payload); !checked) {
    return capture_failure(request.id, "open", checked.error());
  }
  if (auto stored = write_pending_capture_open(*payload); !stored) {
    return capture_failure(request.id, "open", stored.error());
  }
  if (auto started = host.start_program(); !started) return capture_failure(request.id, "open", started.error());
  return capture_success(request.id, json::Value{{"opened", true}});
}

CaptureResponse answer(const CaptureHost& host, const CaptureRequest& request) {
  // Compared before the operation or payload is looked at, so a client of another version gets
  // both numbers whatever it asked for.
  if (request.v != kCaptureProtocolVersion) {
    return capture_failure(request.id, "protocol",
                           fmt::format("Capture protocol mismatch: host speaks {}, client sent {}",
                                       kCaptureProtocolVersion, request.v));
  }
  switch (request.op) {
    case CaptureOp::Ping: return capture_success(request.id, ping_data_value());
    case CaptureOp::ListDestinations: {
      auto listed = list_capture_destinations(host.store);
      if (!listed) return capture_failure(request.id, "list", listed.error());
      json::Value data = json::Value::array();
      for (const auto& destination : *listed) data.push_back(destination_value(destination));
      return capture_success(request.id, std::move(data));
    }
    case CaptureOp::GetDestination: {
      auto payload = read_payload<GetDestinationPayload>(request.payload);
      if (!payload) return capture_failure(request.id, "payload", payload.error());
      auto destination = get_capture_destination(host.store, payload->folder_id);
      if (!destination) return capture_failure(request.id, "destination", destination.error());
      return capture_success(request.id, destination_value(*destination));
    }
    case CaptureOp::Write: {
      auto written = write_captured_page(host.store, request.payload);
      // The write supplies its own error code, where the other branches fix one here.
      if (!written) return capture_failure(request.id, written.error().code, written.error().message);
      return capture_success(request.id, write_result_value(*written));
    }
    case CaptureOp::Open: return answer_open(host, request);
  }
  // Each case above returns, so this is reached only by a value that is no enumerator.
  return capture_failure(request.id, "internal", "unknown operation");
}

}  // namespace

CaptureResponse handle_capture_request(const CaptureHost& host, const CaptureRequest& request) {
  CaptureResponse response = answer(host, request);
  // One bad text replaces the whole reply, so a single folder name with invalid bytes turns a full
  // listing into this failure. The check runs after the operation, so a write reported this way
  // has already been carried out.
  if (response.data && !texts_valid(*response.data)) {
    return capture_failure(request.id, "internal", "a text of the result is not valid UTF-8");
  }
  return response;
}

}  // namespace quorex::capture_host
