#pragma once

// Typed paths turned into existing folders, and the link information of many paths.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/files/file_entry.h"

namespace quorex::files {

// Trims and unquotes the text, expands a leading "~", and answers the folder's canonical
// path. A relative text is taken relative to the current folder.
Result<std::string> resolve_explorer_directory(std::string_view typed);

// One answer per distinct path; a path that is not absolute, or cannot be read, is no link.
std::map<std::string, PathLinkInfo> read_paths_link_info(const std::vector<std::string>& paths);

}  // namespace quorex::files
