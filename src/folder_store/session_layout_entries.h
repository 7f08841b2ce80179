#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app_store/layout_record.h"
#include "json/errors.h"

namespace quorex::folder_store {

// The Layouts of an old session file's "layouts" array: malformed entries are left out,
// and of two entries with one id the first wins. Never fails.
std::vector<app_store::LayoutRecord> read_session_layout_entries(const json::Value& layouts);

// The compact JSON text of a Layout's colour value.
std::optional<std::string> layout_color_json(const json::Value& value);

}  // namespace quorex::folder_store
