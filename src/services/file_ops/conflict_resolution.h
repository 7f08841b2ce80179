#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorex::services::file_ops {

// What happens when an item of the same name already exists at the destination.
enum class ConflictResolution {
  Replace,  // the existing file goes to the trash; two folders are merged
  Skip,     // the source is left alone and reported as skipped
  Rename,   // the item takes a free numbered name
};

// "replace" and "skip" after full lower-casing (no trimming); every other text renames.
ConflictResolution parse_conflict_resolution(std::string_view text);

// `folder`/`name` when nothing is there, else the first free "stem (n).ext" for n up to 10000;
// none when every candidate is taken. A dangling link counts as taken, so a name it answers
// can be created.
std::optional<std::filesystem::path> unique_destination_path(const std::filesystem::path& folder,
                                                             std::string_view name);

}  // namespace quorex::services::file_ops
