#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// Moves one item (a link itself, not what it points at) to the user's trash, where other file
// managers can restore it from. Asks nothing and shows nothing; a failure is one text.
Status move_to_trash(const std::filesystem::path& path);

// Moves the items in order; the first failure ends the call with its text, and the items
// before it stay in the trash.
Status move_all_to_trash(const std::vector<std::filesystem::path>& paths);

// True when the canonical `path` lies inside the user's home trash folder (or is it).
bool is_in_home_trash(const std::filesystem::path& path);

}  // namespace quorex::platform
