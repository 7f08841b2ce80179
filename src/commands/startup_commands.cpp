/*
 * Forwards the startup update and user data reset commands to lib, which does the work; the app
 * reference is passed through untouched.
 */
#include "commands/startup_commands.h"

namespace quorex::commands {

Result<lib::StartupUpdatesResult> run_startup_updates_cmd(std::reference_wrapper<shell::App> app) {
  return lib::take_startup_updates(app);
}

Status record_completed_startup_updates_cmd(std::reference_wrapper<shell::App> app, std::vector<std::string> job_ids) {
  return lib::record_completed_startup_updates(app, job_ids);
}

Status reset_user_data_cmd(std::reference_wrapper<shell::App> app) { return lib::reset_user_data(app); }

}  // namespace quorex::commands
