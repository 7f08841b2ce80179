#pragma once

// AppConfig in its TOML form, as the patch that a save merges into config.toml: sections,
// maps and objects outside arrays as tables, lists as arrays. The maps and free-form values
// are mirrored exactly and absent optional section values removed, so what the interface
// clears leaves the file; an absent path bar keeps the file's.

#include "core/result.h"
#include "json/json.h"
#include "services/preferences/app_config.h"
#include "services/preferences/toml_editor.h"

namespace quorex::preferences {

// Fails for an integer that TOML cannot hold (above the largest signed 64-bit number).
Result<TomlPatch> app_config_patch(const AppConfig& config);

// TOML has no null: members and elements that are null are left out of free-form values.
json::Value without_nulls(const json::Value& value);

}  // namespace quorex::preferences
