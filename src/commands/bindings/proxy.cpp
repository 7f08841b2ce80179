#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/proxy_commands.h"

namespace quorex::commands::bindings {

// The tool look-ups run on the pool with the work: they start version probes.
void get_or_create_raw_proxy_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"RAW proxy task join error: ", commands::get_or_create_raw_proxy_cmd, AppHandle,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void get_audio_playback_proxy_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Audio playback proxy task join error: ", commands::get_audio_playback_proxy_cmd, AppHandle,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

}  // namespace quorex::commands::bindings
