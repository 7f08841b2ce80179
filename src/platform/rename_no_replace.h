#pragma once

#include <filesystem>
#include <system_error>

namespace quorex::platform {

// Gives `from` the name `to` in one step, and fails with EEXIST instead of replacing
// anything that already exists at `to`. An empty error code means success.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorex::platform
