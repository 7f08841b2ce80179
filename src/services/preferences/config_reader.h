#pragma once

// Reads config.toml's root table into AppConfig: every key may be missing, keys the record
// does not name are passed over, and the first bad value refuses the whole document.

#include <cstddef>
#include <string_view>

#include "services/preferences/app_config.h"
#include "services/preferences/config_read_error.h"
#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

ConfigResult<AppConfig> read_app_config(const TomlNode& root);

// The place of a top-level key in AppConfig's key list (0 schema_version .. 13 pathbar),
// or 14 for any other key.
inline constexpr std::size_t kUnknownConfigKey = 14;
std::size_t match_app_config_key(std::string_view key);

}  // namespace quorex::preferences
