#pragma once

// Audio tag writes and the stream kind of a media file. The embedded cover is served with the
// metadata commands.

#include <optional>
#include <string>

#include "core/result.h"
#include "services/media/audio_tags.h"

namespace quorex::commands {

Status write_audio_tags_cmd(media::WriteAudioTagsInput input);
// "audio", "video" or "unknown": what the streams of an Ogg file hold, for choosing its preview.
Result<std::string> get_media_stream_kind_cmd(std::string path);

}  // namespace quorex::commands
