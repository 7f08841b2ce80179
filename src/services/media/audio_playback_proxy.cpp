/*
 * Converts an audio file to WAV with ffmpeg and returns the path of the cached copy. The source's
 * path, size and modification time form the key, so a changed source leads to a new name. A usable
 * target is returned at once; otherwise ffmpeg writes a temporary file, which is measured and then
 * renamed to the target. Since the rename comes last, a conversion that fails or is stopped midway
 * leaves no file under the target name.
 */
#include "services/media/audio_playback_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/blake3_hash.h"
#include "core/io_error.h"
#include "platform/run_program.h"
#include "services/files/file_stat.h"
#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {
namespace fs = std::filesystem;

namespace {

// A regular file long enough to hold a WAV header.
bool usable_proxy(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::uint64_t(info.st_size) >= kWavHeaderBytes;
}

Status convert(const fs::path& ffmpeg, const std::string& path, const fs::path& temporary) {
  return run_ffmpeg(ffmpeg, path, ffmpeg_audio_proxy_arguments(path, temporary), audio_playback_proxy_limit(),
                    "ffmpeg audio playback proxy generation timed out");
}

}  // namespace

std::chrono::milliseconds& audio_playback_proxy_limit() {
  // Callers get a reference to this one value, so assigning through it changes the limit for every
  // later conversion in the process.
  static std::chrono::milliseconds limit{300'000};
  return limit;
}

std::string audio_playback_proxy_key(std::string_view path, std::uint64_t size, std::int64_t modified) {
  // The trailing label is part of the hash; changing it gives every source a new key.
  return blake3_hex(fmt::format("{}|{}|{}|audio-playback-proxy-v1", path, size, modified));
}

std::vector<std::string> ffmpeg_audio_proxy_arguments(const fs::path& input, const fs::path& output) {
  std::error_code ignored;
  // The path is made absolute because the "file:" prefix is added to it. The prefix keeps a name
  // with a colon from being read as another protocol.
  const fs::path absolute = input.is_absolute() ? input : fs::absolute(input, ignored);
  return {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-protocol_whitelist", "file", "-i",
          "file:" + absolute.string(), "-map", "0:a:0", "-vn", "-c:a", "pcm_s16le", "-f", "wav", output.string()};
}

Result<std::string> create_audio_playback_proxy(const fs::path& ffmpeg, const std::string& path,
                                                const fs::path& proxies_dir) {
  QX_TRY_VOID(check_regular_source(path));
  const auto identity = QX_TRY(files::stat_size_and_modified(path));
  QX_TRY_VOID(ensure_thumbnail_dir(proxies_dir));
  const auto key = audio_playback_proxy_key(path, identity.size, identity.modified);
  const fs::path target = proxies_dir / (key + ".wav");
  if (usable_proxy(target)) return path_text(target);

  return generate_once(target.string(), [&]() -> Result<std::string> {
    // A conversion that finished after the check above has already made the file.
    if (usable_proxy(target)) return path_text(target);
    // Clears what earlier conversions of this key left behind, before this one picks its own
    // temporary name.
    remove_temporaries_of(proxies_dir, key);
    const auto temporary = unique_temporary_path(proxies_dir, key, "wav");
    if (auto converted = convert(ffmpeg, path, temporary); !converted) {
      ::unlink(temporary.c_str());
      return fail(std::move(converted).error());
    }
    // A header-less file would be answered to the player as a proxy that cannot play.
    struct stat info {};
    // A successful exit of ffmpeg is not taken as proof that it wrote a file.
    if (::stat(temporary.c_str(), &info) != 0) return fail("FFmpeg did not produce an audio playback proxy");
    if (std::uint64_t(info.st_size) < kWavHeaderBytes) {
      ::unlink(temporary.c_str());
      return fail("FFmpeg did not produce an audio playback proxy");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      // unlink may overwrite errno, so the rename's error is saved first.
      const int saved = errno;
      ::unlink(temporary.c_str());
      return fail("Failed to finalize audio playback proxy: " + io_error_text(saved));
    }
    return path_text(target);
  });
}

}  // namespace quorex::media
