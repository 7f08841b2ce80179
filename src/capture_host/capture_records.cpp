/*
 * Builds the JSON values of successful replies from the wire records, with key names that are part
 * of the protocol and must match what the extension reads.
 */
#include "capture_host/capture_records.h"

namespace quorex::capture_host {

json::Value ping_data_value() { return json::Value{{"app", "quorex"}, {"protocol", 1}}; }

json::Value destination_value(const DestinationWire& destination) {
  // Begun as an array, so a destination without properties still carries an empty list and not
  // null.
  json::Value properties = json::Value::array();
  for (const auto& property : destination.properties) {
    json::Value wire{{"id", property.id}, {"name", property.name}, {"type", property.type},
                     {"writable", property.writable}};
    if (!property.options.empty()) {
      json::Value options = json::Value::array();
      for (const auto& option : property.options) options.push_back({{"id", option.id}, {"name", option.name}});
      wire["options"] = std::move(options);
    }
    properties.push_back(std::move(wire));
  }
  json::Value out{{"folderId", destination.folder_id},
                  {"name", destination.name},
                  {"path", destination.path},
                  {"properties", std::move(properties)}};
  // Without an icon the key is absent, not null, so a reader must test for its presence.
  if (destination.icon) out["icon"] = *destination.icon;
  return out;
}

json::Value write_result_value(const WriteResult& result) {
  return json::Value{{"filename", result.filename},
                     {"folderId", result.folder_id},
                     {"memberId", result.member_id},
                     {"path", result.path}};
}

}  // namespace quorex::capture_host
