#pragma once

// Listings below a folder: every image, video and audio file of a tree, and every real
// folder of a tree pruned at stop paths.

#include <concepts>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/files/file_entry.h"

namespace quorex::files {

// The media files of the tree, depth first in enumeration order. Links to folders are
// followed; a folder reached twice is walked once.
Result<std::vector<FileEntry>> read_directory_recursive(const std::string& path);

struct DirectoryIndexEntry {
  std::string path;
  std::string name;
};

template <std::same_as<DirectoryIndexEntry> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryIndexEntry", json::required("path", &T::path), json::required("name", &T::name));
}

// Every folder below `path` that is not a link, each before its contents; items at a stop
// path are left out with everything below them. Unreadable items are skipped silently.
Result<std::vector<DirectoryIndexEntry>> list_directories_recursive(const std::string& path,
                                                                    const std::vector<std::string>& stop_paths);

// A path compared component by component: "/" and "\" both separate, and repeated
// separators, "." components after the first and a trailing separator make no difference.
std::string comparable_path(std::string_view path);

}  // namespace quorex::files
