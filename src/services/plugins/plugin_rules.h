#pragma once

// The names a community plug-in may have on disk: its id, and the file names of its package.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::services::plugins {

// The id rule: ^[a-z][a-z0-9]*\.[a-z][a-z0-9-]*[a-z0-9]$, matched in full.
bool is_valid_plugin_id(std::string_view id);
// "Invalid plugin id format: <id cut to 64 characters>".
Status validate_plugin_id(std::string_view id);

// manifest.json, main.js, styles.css and themes/<slug>/theme.json|theme.css; nothing else.
Status validate_install_filename(std::string_view name);

// The pieces of `text` between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator);

// The first `count` characters (not bytes) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

// The suffixes of a plug-in's transient siblings in the plugins folder.
inline constexpr std::string_view kInstallStagingSuffix = ".install_staging";
inline constexpr std::string_view kBackupSuffix = ".bak";
inline constexpr std::string_view kUninstallStagingSuffix = ".uninstall_staging";

}  // namespace quorex::services::plugins
