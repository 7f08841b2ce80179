#pragma once

// Installed community plug-ins on disk: one folder per plug-in, named by its id, inside the
// plugins folder of Quorex Home. The store only keeps, lists and returns their files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::services::plugins {

// The most one plug-in file may hold, written or read.
inline constexpr std::size_t kPluginFileLimit = std::size_t{16} << 20;

// plugins in Quorex Home, not created.
Result<std::filesystem::path> plugins_root();
// The same, created with its parents when nothing is there ("Failed to create plugins dir: ...").
Result<std::filesystem::path> plugins_dir();

// The one way from a plug-in id and a file name to a file: the canonical path of that file,
// which must be a regular file inside the canonical folder of the plug-in.
// "Plugin directory not found: <id>", "Plugin file not found: <id>/<name>".
Result<std::filesystem::path> plugin_file_path(const std::filesystem::path& plugins_folder, std::string_view id,
                                               std::string_view filename);

// The plugins folder's path as text, created when missing.
Result<std::string> get_plugins_dir();
// Ids of the folders that hold a manifest.json, in byte order; staging and backup folders
// are never listed.
Result<std::vector<std::string>> list_installed_plugins();
// A plug-in file's whole text.
Result<std::string> read_plugin_file(std::string_view id, std::string_view filename);
// The text of the plug-in's manifest.json, unparsed.
Result<std::string> read_plugin_manifest(std::string_view id);

}  // namespace quorex::services::plugins
