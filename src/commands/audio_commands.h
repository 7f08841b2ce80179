#pragma once

// Audio tag writes and embedded covers.

#include <optional>
#include <string>

#include "core/result.h"
#include "services/media/audio_tags.h"

namespace quorex::commands {

Status write_audio_tags_cmd(media::WriteAudioTagsInput input);

// The cover, between two checks that the file's size and time did not change.
Result<std::optional<media::EmbeddedAudioCover>> get_embedded_audio_cover_cmd(std::string path,
                                                                              std::optional<bool> trace_metrics);

}  // namespace quorex::commands
