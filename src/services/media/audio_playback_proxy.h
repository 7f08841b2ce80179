#pragma once

// Playable WAV copies of audio files the web view cannot decode, kept in the per-user cache
// folder under "audio-playback-proxies" and made once per path, size and modification time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::media {

inline constexpr std::string_view kAudioPlaybackProxyDirName = "audio-playback-proxies";
// A file shorter than a WAV header cannot be a proxy: it is made again, never answered.
inline constexpr std::uint64_t kWavHeaderBytes = 44;

// The conversion's limit; tests shorten it.
std::chrono::milliseconds& audio_playback_proxy_limit();

// BLAKE3 of path|size|modified|audio-playback-proxy-v1, the path exactly as given.
std::string audio_playback_proxy_key(std::string_view path, std::uint64_t size, std::int64_t modified);

// The first audio stream as signed 16-bit PCM in WAV; only the file protocol, the input as
// "file:" and its absolute path.
std::vector<std::string> ffmpeg_audio_proxy_arguments(const std::filesystem::path& input,
                                                      const std::filesystem::path& output);

// The proxy's path: an existing one at once, else converted by ffmpeg into a temporary file of
// its own (one conversion per key at a time) and moved into place.
Result<std::string> create_audio_playback_proxy(const std::filesystem::path& ffmpeg, const std::string& path,
                                                const std::filesystem::path& proxies_dir);

}  // namespace quorex::media
