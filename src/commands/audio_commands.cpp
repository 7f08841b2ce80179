/*
 * Passes tag writes to the media service and answers a file's stream kind by name, handing service
 * failures on unchanged.
 */
#include "commands/audio_commands.h"

#include "services/media/media_streams.h"

namespace quorex::commands {

Status write_audio_tags_cmd(media::WriteAudioTagsInput input) { return media::write_audio_tags(input); }

Result<std::string> get_media_stream_kind_cmd(std::string path) {
  const auto kind = QX_TRY(media::media_stream_kind(path));
  return std::string(media::media_stream_kind_name(kind));
}

}  // namespace quorex::commands
