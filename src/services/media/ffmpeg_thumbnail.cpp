#include "services/media/ffmpeg_thumbnail.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/run_program.h"

namespace quorex::media {
namespace fs = std::filesystem;

FfmpegTimeLimits& ffmpeg_time_limits() {
  static FfmpegTimeLimits limits;
  return limits;
}

int ffmpeg_quality_scale(std::uint8_t quality) {
  const int q = std::clamp<int>(quality, 1, 100);
  return 31 - ((q - 1) * 29) / 99;
}

int jpeg_lowres_for(std::uint64_t width, std::uint64_t height, std::uint32_t size) {
  int lowres = 0;
  // Halving keeps full detail while both sides stay at least the fitted size: the longer side
  // fits `size`, so each side shrinks by the same factor.
  const std::uint64_t longer = std::max(width, height);
  while (lowres < 3 && size > 0 && (longer >> (lowres + 1)) >= size) ++lowres;
  return lowres;
}

std::vector<std::string> ffmpeg_thumbnail_arguments(const fs::path& input, const fs::path& output, std::uint32_t size,
                                                    std::uint8_t quality, int lowres) {
  std::error_code ignored;
  fs::path absolute = input.is_absolute() ? input : fs::absolute(input, ignored);
  // One thread each for the decoder, the filters and the encoder: runs go up to one a core, and a
  // thread pool per run costs more to start than one small picture takes.
  std::vector<std::string> arguments{"-hide_banner", "-loglevel",  "error", "-nostdin", "-y", "-protocol_whitelist",
                                     "file",         "-filter_threads", "1",   "-threads", "1"};
  if (lowres > 0) arguments.insert(arguments.end(), {"-lowres", std::to_string(lowres)});
  arguments.insert(arguments.end(), {
          "-i",
          "file:" + absolute.string(),
          "-vf",
          // Fitted into the box, never enlarged past the picture's own size.
          fmt::format("scale='min(iw,{0})':'min(ih,{0})':force_original_aspect_ratio=decrease", size),
          "-frames:v",
          "1",
          "-q:v",
          std::to_string(ffmpeg_quality_scale(quality)),
          "-threads",
          "1",
          output.string()});
  return arguments;
}

Status run_ffmpeg(const fs::path& ffmpeg, const fs::path& input, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit, std::string_view timed_out_message) {
  using Kind = platform::RunProgramError::Kind;
  auto run = platform::run_program(ffmpeg, arguments,
                                   platform::RunOptions{.limit = limit, .inputs = {input}, .discard_output = true});
  if (!run) {
    switch (run.error().kind) {
      case Kind::Spawn:
        return fail("Failed to spawn ffmpeg: " + run.error().text);
      case Kind::TimedOut:
        return fail(std::string(timed_out_message));
      case Kind::NotRegular:
        return fail("Not a regular file: " + run.error().text);
      case Kind::Wait:
      case Kind::Io:
      case Kind::OutputTooLarge:
        return fail("Failed while waiting for ffmpeg: " + run.error().text);
    }
  }
  if (run->signal != 0) return fail(fmt::format("ffmpeg exited with status: signal: {}", run->signal));
  if (run->exit_code != 0) return fail(fmt::format("ffmpeg exited with status: exit code: {}", run->exit_code));
  return {};
}

Status run_ffmpeg_thumbnail(const fs::path& ffmpeg, const fs::path& input, const fs::path& output, std::uint32_t size,
                            std::uint8_t quality, std::chrono::milliseconds limit, int lowres) {
  return run_ffmpeg(ffmpeg, input, ffmpeg_thumbnail_arguments(input, output, size, quality, lowres), limit,
                    "ffmpeg thumbnail generation timed out");
}

}  // namespace quorex::media
