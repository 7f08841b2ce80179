/*
 * Writes the three members in a fixed order as indented JSON, and stops with the member's key at
 * the first text that is not valid UTF-8.
 */
#include "capture_host/open_payload.h"

#include "core/utf8.h"

namespace quorex::capture_host {

Result<std::string> encode_open_payload_indented(const OpenPayload& payload) {
  std::string out = "{\n";
  const std::pair<std::string_view, const std::string*> members[] = {
      {"folderId", &payload.folder_id}, {"memberId", &payload.member_id}, {"path", &payload.path}};
  bool first = true;
  for (const auto& [key, value] : members) {
    if (!is_valid_utf8(*value)) return fail(std::string(key) + " is not valid UTF-8");
    // The comma precedes each later member, so none trails the last.
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    json::append_quoted(out, key);
    out += ": ";
    json::append_quoted(out, *value);
  }
  out += "\n}";
  return out;
}

}  // namespace quorex::capture_host
