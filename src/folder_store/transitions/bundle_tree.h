#pragma once

// Disk steps of the folder transitions: side-directory names, the bundle copy, removal and the
// renames that publish, retire or move back a bundle directory.

#include <filesystem>
#include <string>
#include <system_error>

#include "folder_store/profile_store_error.h"

namespace quorex::folder_store {

// "." + the last component of `target` ("quorex" when it has none or it is not UTF-8) + the
// suffix (".stage-", ".retired-") + a fresh version-4 UUID, beside `target`.
std::filesystem::path side_directory(const std::filesystem::path& target, std::string_view suffix);

// Whether `name` is "." + `base` + `suffix` + a UUID.
bool is_side_directory_name(std::string_view name, std::string_view base, std::string_view suffix);

// Copies the bundle tree at `source` into `destination`, which must not exist (its parent is
// not created). Takes directories and regular files with their mode; a link, FIFO, socket or
// device fails with "Unsupported entry in Structured Folder bundle: " and its path. The copy
// stops at the first failure and leaves what it copied; the files are flushed at the end.
ProfileResult<void> copy_structured_folder_bundle(const std::filesystem::path& source,
                                                  const std::filesystem::path& destination);

// Removes a directory tree without following links (a link is removed as itself). Missing is fine.
std::error_code remove_bundle_tree(const std::filesystem::path& path);

// Renames a bundle directory without replacing anything at `to`.
std::error_code move_bundle_directory(const std::filesystem::path& from, const std::filesystem::path& to);

// True when something (a link included) exists at `path`.
bool entry_exists(const std::filesystem::path& path);

// The path made canonical, or as given when that fails.
std::string canonical_text(const std::filesystem::path& path);

}  // namespace quorex::folder_store
