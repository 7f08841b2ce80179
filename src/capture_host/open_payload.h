#pragma once

#include <string>

#include "json/json.h"

namespace quorex::capture_host {

// What the capture host asks the application to open: a Workspace Folder member, or a path.
struct OpenPayload {
  std::string folder_id;
  std::string member_id;
  std::string path;

  friend bool operator==(const OpenPayload&, const OpenPayload&) = default;
};

inline auto json_description(json::Tag<OpenPayload>) {
  return json::record<OpenPayload>("OpenPayload", json::required("folderId", &OpenPayload::folder_id),
                                   json::defaulted("memberId", &OpenPayload::member_id),
                                   json::required("path", &OpenPayload::path));
}

// The indented form: one member per line, two spaces deep, no line break after the brace.
// Fails when a text is not valid UTF-8.
Result<std::string> encode_open_payload_indented(const OpenPayload& payload);

}  // namespace quorex::capture_host
