#pragma once

// Judging a bulk rename: the rules a list of (source, destination) pairs must meet before
// anything on disk is touched, and the ordered plan that execution works on.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::services::file_ops {

// One requested rename as it crosses the command channel.
struct BulkRenamePath {
  std::string source;
  std::string destination;
  friend bool operator==(const BulkRenamePath&, const BulkRenamePath&) = default;
};

enum class BulkRenameItemState { in_place, staged, committed };

// One validated item; execution changes only current_path and state.
struct BulkRenamePlanEntry {
  std::string source;       // as given, for messages and the recovery list
  std::string destination;  // as given, for messages
  std::filesystem::path original_path;
  std::filesystem::path destination_path;
  std::filesystem::path current_path;
  BulkRenameItemState state = BulkRenameItemState::in_place;
};

// The key under which two paths occupy one name: the text (invalid sequences replaced),
// lower-cased with full Unicode lower-casing.
std::string path_comparison_key(const std::filesystem::path& path);

// The message of the first name rule a destination name breaks, none when it passes.
std::optional<std::string> destination_name_error(std::string_view name);

// Exists when its metadata can be read without following a final link.
bool path_entry_exists(const std::filesystem::path& path);

// The plan entries in request order, or the message of the first broken rule.
Result<std::vector<BulkRenamePlanEntry>> plan_bulk_rename(const std::vector<BulkRenamePath>& paths);

}  // namespace quorex::services::file_ops
