#pragma once

// The enabled list and the trust state of community plug-ins, kept in state/ of Quorex Home.
// Each call reads or writes the file afresh; writes replace a file whole through a synced
// temporary sibling, one at a time in the process.

#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "services/plugins/plugin_state_records.h"

namespace quorex::services::plugins {

// state/plugins.json and state/plugin_trust_state.json; both create the home folder's layout.
Result<std::filesystem::path> plugins_state_path();
Result<std::filesystem::path> plugin_trust_state_path();

// The enabled list; an empty one when there is no file.
Result<PluginsState> load_plugins_state();
// Appends the id when enabling and it is not listed; removes every entry equal to it when
// disabling. A file that cannot be parsed is kept as plugins.json.damaged and the list
// starts empty.
Status set_plugin_enabled(std::string_view id, bool enabled);

// The trust state; two empty maps when there is no file.
Result<PluginTrustState> load_plugin_trust_state();
// Replaces the whole trust state. A stored file that cannot be parsed is kept as
// plugin_trust_state.json.damaged first; one that cannot be read is not replaced.
Status save_plugin_trust_state(const PluginTrustState& state);

}  // namespace quorex::services::plugins
