/*
 * Declares the commands that take the startup updates, record the completed ones by job id, and
 * reset the user's data.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "lib/startup_updates.h"
#include "shell/app.h"

namespace quorex::commands {

Result<lib::StartupUpdatesResult> run_startup_updates_cmd(std::reference_wrapper<shell::App> app);
Status record_completed_startup_updates_cmd(std::reference_wrapper<shell::App> app, std::vector<std::string> job_ids);
Status reset_user_data_cmd(std::reference_wrapper<shell::App> app);

}  // namespace quorex::commands
