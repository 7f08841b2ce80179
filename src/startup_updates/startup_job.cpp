/*
 * Holds the fixed list of start-up jobs and runs, in list order, those whose ids the caller does
 * not pass as completed. The ids that ran are only returned; nothing is stored here.
 */
#include "startup_updates/startup_job.h"

#include <algorithm>

#include "startup_updates/jobs/hard_profile_reset.h"
#include "startup_updates/jobs/work_environment_session.h"

namespace quorex::startup_updates {

std::vector<StartupJob> startup_jobs() {
  return {
      StartupJob{[] { return std::string_view("hard-profile-reset"); }, &jobs::hard_profile_reset_job},
      StartupJob{[] { return std::string_view("work-environment-session-to-app-db"); },
                 &jobs::work_environment_session_job},
  };
}

Result<std::vector<std::string>> build_startup_update_jobs(const std::vector<std::string>& completed_ids,
                                                           const StartupJobContext& context,
                                                           const std::vector<StartupJob>& jobs) {
  std::vector<std::string> ran;
  for (const auto& job : jobs) {
    const std::string_view id = job.id();
    if (std::find(completed_ids.begin(), completed_ids.end(), id) != completed_ids.end()) continue;
    QX_TRY_VOID(job.run(context));
    // Added only after the run succeeded. If a later job fails, this list is lost with the error,
    // so the job runs again on a call with the same completed ids.
    ran.emplace_back(id);
  }
  return ran;
}

}  // namespace quorex::startup_updates
