#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/sqlite/database.h"
#include "folder_store/profile_store_error.h"

namespace quorex::folder_store {

// The structured root keys of the current locations of active folders bound to a Structured
// Folder bundle.
using StructuredRootIndex = std::unordered_set<std::string>;

// The path with every "\" turned into "/" and, unless it is one character long, its trailing
// "/" removed: "C:\Work\" gives "C:/Work", "/" stays "/", "//" gives "".
std::string structured_root_key(std::string_view path);

// The normalized paths of the current locations of active folders with a structured binding,
// in path order.
ProfileResult<std::vector<std::string>> query_structured_folder_paths(sqlite::Database& profile);

StructuredRootIndex build_structured_root_index(const std::vector<std::string>& paths);

}  // namespace quorex::folder_store
