/*
 * Finds the cache location and the outside tools that a media proxy needs, then leaves the making
 * of it to the media services. RAW proxies go through the shared artifact cache, audio proxies
 * into a folder of their own under the app's cache directory.
 */
#include "commands/proxy_commands.h"

#include "artifact_cache/artifact_cache.h"
#include "commands/media_commands.h"
#include "core/quorex_home.h"
#include "services/media/audio_playback_proxy.h"
#include "services/media/raw_proxy.h"
#include "shell/startup_context.h"

namespace quorex::commands {

Result<std::string> get_or_create_raw_proxy_cmd(std::reference_wrapper<shell::App> app, std::string path) {
  auto cache = app.get().state<artifact_cache::ArtifactCache>();
  if (!cache) return fail(std::string(artifact_cache::kArtifactCacheNotActive));
  // Both tool lookups run on each call and their results are passed on unchecked, unlike the audio
  // command, which stops without ffmpeg.
  return media::get_or_create_raw_proxy(*cache, path, find_exiftool_for_media(), find_ffmpeg_for_thumbnails());
}

Result<std::string> get_audio_playback_proxy_cmd(std::reference_wrapper<shell::App> app, std::string path) {
  auto cache_dir = home::resolve_app_cache_dir(app.get().context().identity.identifier);
  if (!cache_dir) return fail("Cache dir error: " + cache_dir.error());
  const auto proxies_dir = *cache_dir / media::kAudioPlaybackProxyDirName;
  const auto ffmpeg = find_ffmpeg_for_thumbnails();
  if (!ffmpeg) return fail("No FFmpeg available to create audio playback proxy");
  return media::create_audio_playback_proxy(*ffmpeg, path, proxies_dir);
}

}  // namespace quorex::commands
