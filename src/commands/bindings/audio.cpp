#include "commands/audio_commands.h"
#include "commands/binding.h"
#include "commands/bindings.h"

namespace quorex::commands::bindings {

void write_audio_tags_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Write audio tags task join error: ", commands::write_audio_tags_cmd,
               AbsolutePathArg<media::WriteAudioTagsInput, "input">>(std::move(request));
}

void get_media_stream_kind_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Media stream task join error: ", commands::get_media_stream_kind_cmd, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
