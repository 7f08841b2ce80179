#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"
#include "startup_updates/startup_job.h"

namespace quorex::startup_updates::jobs {

// Removes one entry if it exists; a link is removed, never followed.
Status remove_reset_path(const std::filesystem::path& path);

// True when `home` holds nothing, or nothing but the instance lock (a first start holds it
// before its start-up jobs run).
bool is_fresh_home(const std::filesystem::path& home);

// Removes every app-owned entry of Quorex Home but the instance lock, then the cache roots. Refuses a folder that
// holds anything a Quorex Home does not, and cache roots that overlap Quorex Home, before
// anything is removed.
Status hard_reset_profile(const std::filesystem::path& quorex_home,
                          const std::vector<std::filesystem::path>& cache_roots);

// Resets a non-empty Quorex Home whose profile is missing or of another epoch.
Status hard_profile_reset_job(const StartupJobContext& context);

// The folders outside Quorex Home that a reset clears: the application cache folder.
Result<std::vector<std::filesystem::path>> hard_reset_cache_roots(std::string_view app_identifier);

}  // namespace quorex::startup_updates::jobs
