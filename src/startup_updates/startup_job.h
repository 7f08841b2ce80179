#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::startup_updates {

// What every start-up job is given.
struct StartupJobContext {
  std::filesystem::path quorex_home;
  std::vector<std::filesystem::path> cache_roots;
};

// A one-time update of the user's data, run once per home folder.
struct StartupJob {
  std::string_view (*id)();
  Status (*run)(const StartupJobContext& context);
};

// The jobs in the order they run.
std::vector<StartupJob> startup_jobs();

// Runs every job whose id is not among the completed ones; answers the ids run now, or the
// first failing job's message (nothing of this call counts as completed then).
Result<std::vector<std::string>> build_startup_update_jobs(const std::vector<std::string>& completed_ids,
                                                           const StartupJobContext& context,
                                                           const std::vector<StartupJob>& jobs = startup_jobs());

}  // namespace quorex::startup_updates
