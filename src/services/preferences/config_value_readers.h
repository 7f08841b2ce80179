#pragma once

// Readers of single preference values. Each refuses a value of the wrong kind with the
// reason and the value's position; callers add the key path on the way up.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/json.h"
#include "services/preferences/app_config.h"
#include "services/preferences/config_read_error.h"
#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

ConfigResult<bool> read_bool_value(const TomlNode& value);
ConfigResult<std::uint8_t> read_u8_value(const TomlNode& value);
ConfigResult<std::uint32_t> read_u32_value(const TomlNode& value);
ConfigResult<double> read_f64_value(const TomlNode& value);
ConfigResult<std::string> read_text_value(const TomlNode& value);
ConfigResult<std::vector<std::string>> read_text_list_value(const TomlNode& value);
ConfigResult<std::map<std::string, std::string>> read_text_map_value(const TomlNode& value);
// Never fails: NaN and the infinities become null, a date-time the one-member marker object.
json::Value read_json_value(const TomlNode& value);

// A name, or a table of one entry whose key is the name and whose value is empty.
ConfigResult<ExplorerViewMode> read_view_mode(const TomlNode& value);
ConfigResult<ColorScheme> read_color_scheme(const TomlNode& value);
ConfigResult<SortOrder> read_sort_order(const TomlNode& value);
ConfigResult<NewTabBehavior> read_new_tab_behavior(const TomlNode& value);

ConfigResult<std::vector<ExplorerDefaultSortCriterion>> read_sort_criteria(const TomlNode& value);

// The key under which a date-time presents itself as a map.
inline constexpr std::string_view kDatetimeMarker = "$__toml_private_datetime";

}  // namespace quorex::preferences
