#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace quorex::home {

// The user's home folder: HOME when set, else the password database's; "No home directory".
Result<std::filesystem::path> user_home_folder();

// QUOREX_HOME when it is set to valid UTF-8 (taken exactly as it stands), otherwise
// ".quorex" in the user's home folder. Read afresh on every call.
Result<std::filesystem::path> resolve_quorex_home();

// Creates state, data, plugins, themes and workspaces under Quorex Home, in that order.
Status ensure_quorex_home_layout();

Result<std::filesystem::path> state_dir();
// The single-instance lock of a run, in the home itself so that no runtime folder decides who
// owns it: state/instance.lock. Nothing of the program removes it.
inline constexpr std::string_view kInstanceLockFolder = "state";
inline constexpr std::string_view kInstanceLockName = "instance.lock";
inline std::filesystem::path instance_lock_path(const std::filesystem::path& quorex_home) {
  return quorex_home / kInstanceLockFolder / kInstanceLockName;
}
Result<std::filesystem::path> themes_dir();
Result<std::filesystem::path> app_db_path();
Result<std::filesystem::path> plugins_db_path();
// data/web-browser under Quorex Home, created with its parents.
Result<std::filesystem::path> web_browser_data_dir();

// The per-user application folders, named by the application identifier and not moved by
// QUOREX_HOME: $XDG_DATA_HOME/<identifier> and $XDG_CACHE_HOME/<identifier>.
Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier);
Result<std::filesystem::path> resolve_app_cache_dir(std::string_view identifier);
// The application data folder joined with startup-log.json.
Result<std::filesystem::path> startup_log_path(std::string_view identifier);

}  // namespace quorex::home
