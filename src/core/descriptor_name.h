#pragma once

// A path may name an item through a descriptor this process holds open, /proc/<pid>/fd/<n>
// (followed by more names or not): the plug-in call guard hands commands such names so that
// they work on the item it checked. What is kept by name (cache keys) uses the name the item
// has, never the descriptor's number, which the next call reuses for another item.

#include <string>
#include <string_view>

namespace quorex {

// The path with a leading /proc/<own pid>/fd/<n> replaced by what the descriptor names now; any
// other path as it is.
std::string name_behind_descriptor(std::string_view path);

}  // namespace quorex
