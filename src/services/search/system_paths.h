#pragma once

// Which entries of a walk belong to the operating system, installed programs or the
// application data and caches of a home folder.

#include <optional>
#include <string_view>

namespace quorex::search {

// True for a path whose ASCII-lower-cased text holds "\windows\", "\program files\",
// "\program files (x86)\" or "\programdata\", for what lies inside /proc, /sys, /dev and /run,
// and, below `root`, for the first component "appdata", ".cache", ".local" or ".trash" (any
// letter case). Pure: touches no disk.
bool is_skipped_system_path(std::string_view path, std::optional<std::string_view> root);

}  // namespace quorex::search
