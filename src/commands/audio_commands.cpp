#include "commands/audio_commands.h"

namespace quorex::commands {

Status write_audio_tags_cmd(media::WriteAudioTagsInput input) { return media::write_audio_tags(input); }

}  // namespace quorex::commands
