#include "services/media/ffmpeg_thumbnail.h"

#include <sys/stat.h>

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

namespace {

// What every run asks first: errors only, no questions, outputs replaced, and one thread for
// the filters: runs go up to one a core, and a thread pool per run costs more to start than one
// small picture takes.
std::vector<std::string> common_arguments() {
  return {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-filter_threads", "1"};
}

// One input, read through the file protocol only, by one decoder thread, at 1/2^lowres of its size.
void add_input(std::vector<std::string>& arguments, const fs::path& input, int lowres) {
  std::error_code ignored;
  fs::path absolute = input.is_absolute() ? input : fs::absolute(input, ignored);
  arguments.insert(arguments.end(), {"-protocol_whitelist", "file", "-threads", "1"});
  if (lowres > 0) arguments.insert(arguments.end(), {"-lowres", std::to_string(lowres)});
  arguments.insert(arguments.end(), {"-i", "file:" + absolute.string()});
}

// One picture fitted into the box, never enlarged past its own size, by one encoder thread;
// `muxer` names the output's format where its name cannot.
void add_output(std::vector<std::string>& arguments, const std::string& output, std::uint32_t size,
                std::uint8_t quality, const char* muxer = nullptr) {
  arguments.insert(arguments.end(),
                   {"-vf", fmt::format("scale='min(iw,{0})':'min(ih,{0})':force_original_aspect_ratio=decrease", size),
                    "-frames:v", "1", "-q:v", std::to_string(ffmpeg_quality_scale(quality)), "-threads", "1"});
  if (muxer != nullptr) arguments.insert(arguments.end(), {"-f", muxer});
  arguments.push_back(output);
}

// A run ended well only when it left a picture.
Status picture_written(const fs::path& output) {
  struct stat info {};
  if (::stat(output.c_str(), &info) != 0 || info.st_size == 0) return fail("ffmpeg wrote no picture");
  return {};
}

}  // namespace

std::vector<std::string> ffmpeg_thumbnail_arguments(const fs::path& input, const fs::path& output, std::uint32_t size,
                                                    std::uint8_t quality, int lowres) {
  auto arguments = common_arguments();
  add_input(arguments, input, lowres);
  add_output(arguments, output.string(), size, quality);
  return arguments;
}

std::vector<std::string> ffmpeg_pipe_arguments(std::uint32_t size, std::uint8_t quality, int lowres) {
  auto arguments = common_arguments();
  arguments.insert(arguments.end(), {"-protocol_whitelist", "pipe", "-threads", "1"});
  if (lowres > 0) arguments.insert(arguments.end(), {"-lowres", std::to_string(lowres)});
  arguments.insert(arguments.end(), {"-f", "jpeg_pipe", "-i", "pipe:0"});
  add_output(arguments, "pipe:1", size, quality, "mjpeg");
  return arguments;
}

std::vector<std::string> ffmpeg_batch_arguments(const std::vector<FfmpegThumbnailJob>& jobs) {
  auto arguments = common_arguments();
  for (const auto& job : jobs) add_input(arguments, job.input, job.lowres);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    arguments.insert(arguments.end(), {"-map", fmt::format("{}:v:0", i)});
    add_output(arguments, jobs[i].output.string(), jobs[i].size, jobs[i].quality);
  }
  return arguments;
}

namespace {

Status ffmpeg_status(const Result<platform::ProgramOutput, platform::RunProgramError>& run,
                     std::string_view timed_out_message) {
  using Kind = platform::RunProgramError::Kind;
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

constexpr std::string_view kThumbnailTimedOut = "ffmpeg thumbnail generation timed out";

}  // namespace

Status run_ffmpeg(const fs::path& ffmpeg, const fs::path& input, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit, std::string_view timed_out_message) {
  return ffmpeg_status(platform::run_program(ffmpeg, arguments,
                                             platform::RunOptions{.limit = limit, .inputs = {input}, .discard_output = true}),
                       timed_out_message);
}

Status run_ffmpeg_thumbnail(const fs::path& ffmpeg, const fs::path& input, const fs::path& output, std::uint32_t size,
                            std::uint8_t quality, std::chrono::milliseconds limit, int lowres) {
  QX_TRY_VOID(run_ffmpeg(ffmpeg, input, ffmpeg_thumbnail_arguments(input, output, size, quality, lowres), limit,
                         kThumbnailTimedOut));
  return picture_written(output);
}

FfmpegBatchResult run_ffmpeg_thumbnails(const fs::path& ffmpeg, const std::vector<FfmpegThumbnailJob>& jobs,
                                        std::chrono::milliseconds limit) {
  std::vector<fs::path> inputs;
  for (const auto& job : jobs) inputs.push_back(job.input);
  FfmpegBatchResult result{
      ffmpeg_status(platform::run_program(ffmpeg, ffmpeg_batch_arguments(jobs),
                                          platform::RunOptions{.limit = limit, .inputs = inputs, .discard_output = true}),
                    kThumbnailTimedOut),
      {}};
  if (result.run) {
    for (const auto& job : jobs) result.pictures.push_back(picture_written(job.output));
  }
  return result;
}

}  // namespace quorex::media
