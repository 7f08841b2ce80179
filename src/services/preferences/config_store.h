#pragma once

// config.toml in Quorex Home: loading it into AppConfig and saving AppConfig into it by
// editing the document, so that the user's comments, layout and other keys stay.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/preferences/app_config.h"

namespace quorex::preferences {

// Quorex Home joined with "config.toml"; the file need not exist.
Result<std::filesystem::path> config_file_path();

// The defaults when the file does not exist; never writes. Errors: "Failed to read config: ",
// "Failed to parse config.toml: " (with line, column and the offending line), and
// "Config schema version N is newer than this build supports (4)".
Result<AppConfig> load_app_config();

// Reads a whole document as load_app_config does, without the file.
Result<AppConfig> parse_app_config(std::string_view text);

// Writes `config` with schema version 4. Saves are serialised across the process. A file
// that does not load is kept and the save refused, so a window that fell back to the
// defaults never writes them over the user's preferences.
Status save_app_config(const AppConfig& config);

// The three comment lines that open a new file.
std::string_view new_config_header();

}  // namespace quorex::preferences
