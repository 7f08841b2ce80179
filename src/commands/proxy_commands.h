#pragma once

// Stand-ins the interface can show or play: JPEG proxies of camera RAW files and WAV
// proxies of audio files.

#include <functional>
#include <string>

#include "core/result.h"
#include "shell/app.h"

namespace quorex::commands {

// The proxy JPEG's path; "Artifact Cache is not active" before start-up activated it.
Result<std::string> get_or_create_raw_proxy_cmd(std::reference_wrapper<shell::App> app, std::string path);

// The WAV proxy's path in the cache folder's "audio-playback-proxies"; ffmpeg is required
// even when a proxy exists.
Result<std::string> get_audio_playback_proxy_cmd(std::reference_wrapper<shell::App> app, std::string path);

}  // namespace quorex::commands
