#pragma once

#include <concepts>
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

template <std::same_as<OpenPayload> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("OpenPayload", json::required("folderId", &T::folder_id),
                         json::defaulted("memberId", &T::member_id), json::required("path", &T::path));
}

// The indented form: one member per line, two spaces deep, no line break after the brace.
// Fails when a text is not valid UTF-8.
Result<std::string> encode_open_payload_indented(const OpenPayload& payload);

}  // namespace quorex::capture_host
