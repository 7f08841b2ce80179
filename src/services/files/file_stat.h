#pragma once

// The content identity of a regular file: its size and last-write time.

#include <concepts>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "json/json.h"

namespace quorex::files {

struct FileStatResult {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // milliseconds since 1970; 0 before it
};

template <std::same_as<FileStatResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FileStatResult", json::required("size", &T::size), json::required("modified", &T::modified));
}

// Follows links; "Failed to stat file: " and the system's text when the file cannot be read.
Result<FileStatResult> stat_size_and_modified(const std::string& path);

// "File does not exist" when the path cannot be read, "Path is not a file" for anything but
// a regular file, else its size and time.
Result<FileStatResult> regular_file_identity(const std::string& path);

}  // namespace quorex::files
