#pragma once

// One still picture of a file by ffmpeg, scaled into a square box (never enlarged), under a
// time limit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::media {

struct FfmpegTimeLimits {
  std::chrono::milliseconds image{10'000};
  std::chrono::milliseconds video{15'000};
};

// The limits every run uses; tests shorten them.
FfmpegTimeLimits& ffmpeg_time_limits();

// -q:v from a quality of 1..100 (0 counts as 1, above 100 as 100): 31 down to 2.
int ffmpeg_quality_scale(std::uint8_t quality);

// The whole argument list. Only the file protocol is allowed, and the input is given as
// "file:" and its absolute path, so no name reads as an option or reaches another protocol.
// A `lowres` of 1 to 3 has the decoder read the picture at 1/2, 1/4 or 1/8 of its size.
std::vector<std::string> ffmpeg_thumbnail_arguments(const std::filesystem::path& input,
                                                    const std::filesystem::path& output, std::uint32_t size,
                                                    std::uint8_t quality, int lowres = 0);

// The arguments of a run that reads one JPEG from its standard input and writes its picture,
// as the file a run of ffmpeg_thumbnail_arguments writes, to its standard output. Only the pipe
// protocol is allowed and only the JPEG demuxer reads, so it can be started before its picture is
// known.
std::vector<std::string> ffmpeg_pipe_arguments(std::uint32_t size, std::uint8_t quality, int lowres);

// One picture of a run for several: read at 1/2^lowres of its size, fitted into size x size.
struct FfmpegThumbnailJob {
  std::filesystem::path input;
  std::filesystem::path output;
  std::uint32_t size = 0;
  std::uint8_t quality = 0;
  int lowres = 0;
};

// One run for several pictures: each input read as a run of its own reads it, and its first
// video stream mapped to its own output. One start of ffmpeg costs more than a small picture.
std::vector<std::string> ffmpeg_batch_arguments(const std::vector<FfmpegThumbnailJob>& jobs);

// The largest of ffmpeg's JPEG decoder's reduced sizes (0 to 3: 1/1 to 1/8) that still holds the
// box-fitted picture of a width x height JPEG at full detail.
int jpeg_lowres_for(std::uint64_t width, std::uint64_t height, std::uint32_t size);

// Runs ffmpeg in a session of its own with both outputs discarded; the group is killed at
// the limit. `input` is the file it reads, refused unless a regular file. Messages: "Failed to
// spawn ffmpeg: ", "Failed while waiting for ffmpeg: ", "ffmpeg exited with status: exit code: N"
// or "...: signal: N", "Not a regular file: <path> is a named pipe" and `timed_out_message`.
Status run_ffmpeg(const std::filesystem::path& ffmpeg, const std::filesystem::path& input,
                  const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                  std::string_view timed_out_message);

// run_ffmpeg of the thumbnail arguments; at the limit "ffmpeg thumbnail generation timed out".
// A run that ends well but leaves no picture fails with "ffmpeg wrote no picture".
Status run_ffmpeg_thumbnail(const std::filesystem::path& ffmpeg, const std::filesystem::path& input,
                            const std::filesystem::path& output, std::uint32_t size, std::uint8_t quality,
                            std::chrono::milliseconds limit, int lowres = 0);

struct FfmpegBatchResult {
  Status run;                   // the run's own failure: one input can fail every picture
  std::vector<Status> pictures;  // when it ran well, each job's picture or "ffmpeg wrote no picture"
};

// One run of the batch arguments under `limit`.
FfmpegBatchResult run_ffmpeg_thumbnails(const std::filesystem::path& ffmpeg,
                                        const std::vector<FfmpegThumbnailJob>& jobs,
                                        std::chrono::milliseconds limit);

}  // namespace quorex::media
