#pragma once

// Audio tag writes. The embedded cover is served with the metadata commands.

#include <optional>
#include <string>

#include "core/result.h"
#include "services/media/audio_tags.h"

namespace quorex::commands {

Status write_audio_tags_cmd(media::WriteAudioTagsInput input);

}  // namespace quorex::commands
