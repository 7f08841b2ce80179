/*
 * Binds the start-up updates and the reset of user data to their handlers. Running updates and
 * recording them as completed are two calls, and the caller names the finished jobs by id in the
 * second.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/startup_commands.h"

namespace quorex::commands::bindings {

void run_startup_updates_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::run_startup_updates_cmd, AppHandle>(std::move(request));
}

void record_completed_startup_updates_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::record_completed_startup_updates_cmd, AppHandle, Arg<std::vector<std::string>, "jobIds">>(
      std::move(request));
}

void reset_user_data_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reset_user_data_cmd, AppHandle>(std::move(request));
}

}  // namespace quorex::commands::bindings
