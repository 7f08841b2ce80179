#pragma once

// ffprobe's JSON report of a media file, and the probe run that yields it.

#include <concepts>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

using FfprobeTags = std::map<std::string, std::string>;

struct FfprobeFormat {
  std::optional<std::string> duration;
  std::optional<std::string> bit_rate;
  std::optional<FfprobeTags> tags;
};

template <std::same_as<FfprobeFormat> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FfprobeFormat", json::optional("duration", &T::duration),
                         json::optional("bit_rate", &T::bit_rate), json::optional("tags", &T::tags));
}

struct FfprobeStream {
  std::optional<std::string> codec_type;
  std::optional<std::string> codec_name;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> avg_frame_rate;
  std::optional<std::string> r_frame_rate;
  std::optional<FfprobeTags> tags;
};

template <std::same_as<FfprobeStream> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FfprobeStream", json::optional("codec_type", &T::codec_type),
                         json::optional("codec_name", &T::codec_name), json::optional("width", &T::width),
                         json::optional("height", &T::height), json::optional("avg_frame_rate", &T::avg_frame_rate),
                         json::optional("r_frame_rate", &T::r_frame_rate), json::optional("tags", &T::tags));
}

struct FfprobeOutput {
  std::optional<std::vector<FfprobeStream>> streams;
  std::optional<FfprobeFormat> format;
};

template <std::same_as<FfprobeOutput> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FfprobeOutput", json::optional("streams", &T::streams), json::optional("format", &T::format));
}

// The probe's whole standard output, already known to be UTF-8.
Result<FfprobeOutput, json::ReadError> parse_ffprobe_output(std::string_view text);

// A frame rate as "num/den" or a plain number, written with three decimals; none for
// "0/0", "N/A", zero, negative or not finite rates.
std::optional<std::string> frame_rate_text(std::string_view rate);

// Adds "CreationTime", "Title", "Description" and "Encoder" from `tags`, each only when the
// map does not hold it yet.
void summarize_ffprobe_output(MetadataMap& fields, const std::optional<FfprobeTags>& tags);

// The fields of a report: sizes, codecs and frame rate of the first video stream, the first
// audio stream's codec, duration, bit rate and the tags of the format, then of the video stream.
MetadataMap ffprobe_fields(const FfprobeOutput& output);

inline constexpr std::chrono::milliseconds kFfprobeLimit{10'000};

// Runs `ffprobe` (an absolute path) on `file` and reads its report. Every failure gives an
// empty map; timed_out is set only when the probe was killed at `limit`.
TimedMetadata run_ffprobe(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                          std::chrono::milliseconds limit = kFfprobeLimit);

}  // namespace quorex::metadata
