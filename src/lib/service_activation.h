#pragma once

// Registers the application's long-lived services as managed states, each wired to the
// application's events and run time.

#include "core/result.h"
#include "services/metadata/tool_discovery.h"

namespace quorex::shell {
class App;
}

namespace quorex::lib {

// Discovers the tools and registers the metadata service state unless one is registered
// already. Failure: "Metadata service state was already registered".
Status activate_metadata_service(shell::App& app, const metadata::ToolSearch& search = metadata::current_tool_search());

// Starts the volume monitor, emitting through the application's events on its run time, and
// registers it unless one is registered already. Failure: the start's message, or "Volume
// monitor state was already registered".
Status activate_volume_monitor(shell::App& app);

}  // namespace quorex::lib
