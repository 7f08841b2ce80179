#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// Moves one item (a link itself, not what it points at) to the user's trash, where other file
// managers can restore it from. Asks nothing and shows nothing; a failure is one text.
Status move_to_trash(const std::filesystem::path& path);
// The same for an item that was moved aside from `original` (in the same folder): the trash
// lists and restores it under that name.
Status move_to_trash_as(const std::filesystem::path& path, const std::filesystem::path& original);

// Moves the items in order, each tried whatever became of the ones before it; answers one
// status per item, in the same order.
std::vector<Status> move_all_to_trash(const std::vector<std::filesystem::path>& paths);

// After an item was moved out of a trash's files/ folder (a restore by moving it back), removes
// its info file, so the trash neither lists it nor keeps its name taken. Any other path is left.
void forget_trash_entry(const std::filesystem::path& left);

// True when the canonical `path` lies inside the user's home trash folder (or is it).
bool is_in_home_trash(const std::filesystem::path& path);

}  // namespace quorex::platform
