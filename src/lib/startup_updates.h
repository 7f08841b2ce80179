#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::shell {
class App;
}

namespace quorex::lib {

struct StartupUpdatesResult {
  std::vector<std::string> completed_job_ids;
};

template <std::same_as<StartupUpdatesResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("StartupUpdatesResult", json::required("completedJobIds", &T::completed_job_ids));
}

// Runs the pending start-up jobs and records them, prepares the profile and registers the
// application's stores. Repeated calls run no job twice and register no store twice.
Result<StartupUpdatesResult> run_startup_updates(shell::App& app);

// Starts the start-up updates on the blocking pool as the program starts, then opens the first
// folder it was started with (held for a while under its own holder, so the window's first open
// finds it read and watched). The first `run_startup_updates_cmd` answers with that run.
void begin_startup_updates(shell::App& app);

// Waits until the run `begin_startup_updates` started has ended (its stores registered, or its
// failure kept for `run_startup_updates_cmd`); at once when none was started.
void wait_for_startup_updates(shell::App& app);

// The run `begin_startup_updates` started, waited for, the first time it is asked for before the
// log changed; otherwise a new `run_startup_updates`.
Result<StartupUpdatesResult> take_startup_updates(shell::App& app);

// Registers each store that is not registered yet, in their fixed order.
Status activate_app_stores(shell::App& app);

// Records the interface's own completed start-up jobs.
Status record_completed_startup_updates(shell::App& app, const std::vector<std::string>& job_ids);

// The user's reset: clears the profile and the caches, then prepares a fresh profile.
Status reset_user_data(shell::App& app);

}  // namespace quorex::lib
