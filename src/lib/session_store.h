#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_store/layout_record.h"
#include "core/result.h"
#include "json/errors.h"

namespace quorex::lib {

// The absolute path of state/<name>.json in Quorex Home (".json" not added twice); creates
// the state folder but not the file.
Result<std::string> get_state_file_path(std::string_view name);

// A byte-for-byte copy of state/session.json beside it, named
// "session-layout-recovery-<seconds>[-<n>].json"; answers its path.
Result<std::string> backup_session_state();

// Replaces session.json with the object, indented by two spaces, keys in byte order.
Status write_session_json(const std::filesystem::path& path, const json::Value& object);

Result<std::string> encode_session_value(json::Value value);

// Trimmed names, "Layout" for empty ones, and " 2", " 3"… for names already taken
// (compared in lower case).
void make_layout_names_unique(std::vector<app_store::LayoutRecord>& layouts);

app_store::LayoutRecord new_default_layout_record(std::string snapshot_json);

}  // namespace quorex::lib
