/*
 * Runs ffprobe on a media file and reduces its JSON report to a small map of texts. run_ffprobe
 * checks the paths, runs the tool and parses the report, and ffprobe_fields then picks the values.
 * Container tags are read before those of the video stream, and a field already filled is not
 * replaced by a later tag.
 */
#include "services/metadata/ffprobe.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/metadata/external_tool.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// A report is a few kilobytes; anything near this is not one.
constexpr std::size_t kOutputCap = 16 * 1024 * 1024;

// A missing or blank value leaves the map untouched, so it never erases an earlier text and the
// field stays open for a later source.
void set_trimmed(MetadataMap& fields, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  auto text = trim_unicode_space(*value);
  if (!text.empty()) fields.insert_or_assign(std::string(key), std::string(text));
}

// Accepts a finite number above zero that fills the whole text, so "25fps" gives none. from_chars
// refuses a leading plus, so one is removed here; a second sign, as in "+-5", is then refused.
std::optional<double> parse_positive(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan". The negated comparison catches NaN, for which every
  // ordering test is false.
  if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// Expects a name already in lower case. The returned view points at a string literal, so it stays
// valid after the call.
std::optional<std::string_view> tag_field(std::string_view lower) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kFields{{
      {"creation_time", "CreationTime"},
      {"date", "CreationTime"},
      {"title", "Title"},
      {"description", "Description"},
      {"comment", "Description"},
      {"synopsis", "Description"},
      {"encoder", "Encoder"},
      {"encoded_by", "Encoder"},
      {"encoding_tool", "Encoder"},
  }};
  for (const auto& [name, field] : kFields) {
    if (name == lower) return field;
  }
  return std::nullopt;
}

}  // namespace

Result<FfprobeOutput, json::ReadError> parse_ffprobe_output(std::string_view text) {
  return json::from_text<FfprobeOutput>(text);
}

// Takes a fraction or a plain number and writes three decimals: "30000/1001" gives "29.970" and
// "25" gives "25.000". A zero on either side of the slash gives none, since parse_positive refuses
// it, so the division never meets a zero divisor.
std::optional<std::string> frame_rate_text(std::string_view rate) {
  if (rate.empty() || rate == "0/0" || rate == "N/A") return std::nullopt;
  double value = 0;
  if (auto slash = rate.find('/'); slash != std::string_view::npos) {
    auto num = parse_positive(rate.substr(0, slash));
    auto den = parse_positive(rate.substr(slash + 1));
    if (!num || !den) return std::nullopt;
    value = *num / *den;
    // Two finite positive numbers can still have a quotient that overflows to infinity or
    // underflows to zero.
    if (!std::isfinite(value) || value == 0) return std::nullopt;
  } else {
    auto v = parse_positive(rate);
    if (!v) return std::nullopt;
    value = *v;
  }
  // The largest double needs 309 digits, a point and three decimals, 313 characters in all, so the
  // text is never cut and n is its true length.
  std::array<char, 400> buffer{};
  const int n = std::snprintf(buffer.data(), buffer.size(), "%.3f", value);
  return std::string(buffer.data(), std::size_t(n));
}

// The first tag with a non-blank text wins each field. Where several names share one, such as
// "date" and "creation_time", the iteration order of the tags decides.
void summarize_ffprobe_output(MetadataMap& fields, const std::optional<FfprobeTags>& tags) {
  if (!tags) return;
  for (const auto& [name, value] : *tags) {
    auto field = tag_field(ascii_lower(name));
    if (!field || fields.contains(*field)) continue;
    set_trimmed(fields, *field, value);
  }
}

MetadataMap ffprobe_fields(const FfprobeOutput& output) {
  MetadataMap fields;
  // The first stream of each type is used. Both pointers refer into output, so they hold only
  // while it lives.
  const FfprobeStream* video = nullptr;
  const FfprobeStream* audio = nullptr;
  if (output.streams) {
    for (const auto& stream : *output.streams) {
      if (!video && stream.codec_type == "video") video = &stream;
      if (!audio && stream.codec_type == "audio") audio = &stream;
    }
  }
  if (video) {
    // Width and height are set as a pair or not at all.
    if (video->width && video->height) {
      fields.insert_or_assign("Width", std::to_string(*video->width));
      fields.insert_or_assign("Height", std::to_string(*video->height));
    }
    set_trimmed(fields, "VideoCodec", video->codec_name);
    // The average rate is preferred; r_frame_rate serves when the average is missing or unusable,
    // for example "0/0".
    for (const auto* rate : {&video->avg_frame_rate, &video->r_frame_rate}) {
      if (!*rate) continue;
      if (auto text = frame_rate_text(**rate)) {
        fields.insert_or_assign("FrameRate", std::move(*text));
        break;
      }
    }
  }
  if (audio) set_trimmed(fields, "AudioCodec", audio->codec_name);
  if (output.format) {
    set_trimmed(fields, "Duration", output.format->duration);
    set_trimmed(fields, "Bitrate", output.format->bit_rate);
    summarize_ffprobe_output(fields, output.format->tags);
  }
  // Comes after the container's tags so that it only fills gaps: a container title stays even if
  // the video stream has its own.
  if (video) summarize_ffprobe_output(fields, video->tags);
  return fields;
}

TimedMetadata run_ffprobe(const fs::path& ffprobe, const fs::path& file, std::chrono::milliseconds limit) {
  // Absolute paths only: a relative file name could start with "-" and read as an option.
  if (!ffprobe.is_absolute()) return {};
  std::error_code ec;
  const fs::path target = file.is_absolute() ? file : fs::absolute(file, ec);
  // fs::absolute reports failure through ec, which stays clear when the path was absolute already.
  if (ec || !target.is_absolute()) return {};

  auto run = run_external_tool(
      ffprobe, target, {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", target.string()}, limit,
      kOutputCap);
  if (!run) return TimedMetadata{{}, run.error().kind == ToolRunError::Kind::TimedOut};
  if (run->exit_code != 0) return {};
  // One invalid byte drops the whole report here; nothing is repaired before parsing.
  if (!is_valid_utf8(run->stdout_bytes)) return {};
  auto output = parse_ffprobe_output(run->stdout_bytes);
  if (!output) return {};
  return TimedMetadata{ffprobe_fields(*output), false};
}

}  // namespace quorex::metadata
