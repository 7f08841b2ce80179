#pragma once

#include "core/result.h"
#include "startup_updates/startup_job.h"

namespace quorex::startup_updates::jobs {

// Moves the Layouts, the active Layout and the dock arrangement of an old session file into
// the application database, and removes them from the session file. Makes sure app.db exists.
Status work_environment_session_job(const StartupJobContext& context);

}  // namespace quorex::startup_updates::jobs
