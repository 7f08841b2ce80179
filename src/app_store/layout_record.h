#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorex::app_store {

// One stored Layout: its identity and the center snapshot it restores.
struct LayoutRecord {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
  std::int64_t created_at_unix_ms = 0;
  std::int64_t updated_at_unix_ms = 0;
  std::string snapshot_json;
};

}  // namespace quorex::app_store
