#pragma once

// Staged installs and two-phase uninstalls of community plug-ins. For the id X the plugins
// folder holds the live release X, and while they last X.install_staging (a release being
// written), X.bak (the release an install replaced, until it is finalized or rolled back)
// and X.uninstall_staging (a release whose uninstall is prepared). No rename replaces an
// entry, and no removal follows a link.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/plugins/plugin_disk.h"
#include "services/plugins/plugin_state_records.h"

namespace quorex::services::plugins {

// Checks the id, every file name and size, and a manifest.json among the files, before
// anything on disk changes; then settles what a killed install of X left (as at start), writes
// the files into X.install_staging, moves a live release to X.bak and promotes the staging
// folder to X.
Status install_plugin_files(std::string_view id, const std::vector<PluginFile>& files, const FaultHook& fault = {});
Status finalize_plugin_install(std::string_view id, const FaultHook& fault = {});
// At start, before anything reads the plug-ins: each install a killed process left half done in
// the plugins folder `root` is completed or undone, so that one whole release is live, and its
// staging folder and backup are removed (an install no run finalized is kept).
Status settle_plugin_installs(const std::filesystem::path& root);
Status rollback_plugin_install(std::string_view id, const FaultHook& fault = {});
Status prepare_plugin_uninstall(std::string_view id, const FaultHook& fault = {});
Status finalize_plugin_uninstall(std::string_view id, const FaultHook& fault = {});
Status rollback_plugin_uninstall(std::string_view id, const FaultHook& fault = {});
// Prepare, then finalize; a failed finalize leaves the uninstall staged.
Status uninstall_plugin(std::string_view id, const FaultHook& fault = {});

}  // namespace quorex::services::plugins
