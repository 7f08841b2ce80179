/*
 * Registers the metadata service and the volume monitor with the application. Each activation
 * first looks for an existing state, so repeating it succeeds without creating a second one.
 */
#include "lib/service_activation.h"

#include <boost/asio/post.hpp>

#include "services/metadata/metadata_service.h"
#include "services/volumes/volume_monitor.h"
#include "shell/app.h"

namespace quorex::lib {

Status activate_metadata_service(shell::App& app, const metadata::ToolSearch& search) {
  if (app.state<metadata::MetadataServiceState>()) return {};
  auto state = metadata::new_metadata_service_state_for(search);
  // The look-up above and this registration are separate steps; a state registered in between
  // makes this one fail.
  if (!app.manage(state)) return fail("Metadata service state was already registered");
  // Finding the tools starts each of them; nothing waits for it unless it needs them.
  boost::asio::post(app.blocking_pool(), [state] { (void)state->tools(); });
  return {};
}

Status activate_volume_monitor(shell::App& app) {
  if (app.state<volumes::VolumeMonitor>()) return {};
  auto monitor = QX_TRY(volumes::start_volume_monitor(app.events(), app.io().get_executor()));
  if (!app.manage(std::move(monitor))) return fail("Volume monitor state was already registered");
  return {};
}

}  // namespace quorex::lib
