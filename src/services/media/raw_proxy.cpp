/*
 * Produces a JPEG proxy for a camera RAW file and caches it under a name made from path and
 * modification time. get_or_create_raw_proxy checks the source, answers from the cache if it can,
 * and otherwise runs make_raw_proxy inside generate_once. That tries the embedded previews through
 * ExifTool, falls back to ffmpeg, and turns the picture upright in a separate step. The work
 * happens on a temporary file, which is renamed to its final name once it is complete.
 */
#include "services/media/raw_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "core/blake3_hash.h"
#include "core/utf8.h"
#include "platform/run_program.h"
#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/image_codec.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {
namespace fs = std::filesystem;
using artifact_cache::ArtifactCache;

namespace {

constexpr std::array<std::string_view, 28> kCameraRawExtensions = {
    "raw", "dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf", "pef",
    "ptx", "rwl", "srw", "x3f", "dcr", "kdc", "3fr", "fff", "iiq", "mef", "mrw", "erf", "mos", "bay"};

// The order matters: extraction replaces its best picture only for a strictly longer side, so the
// earlier tag wins a tie.
constexpr std::array<std::string_view, 4> kPreviewTags = {"PreviewImage", "JpgFromRaw", "OtherImage",
                                                          "ThumbnailImage"};

// A full-size JpgFromRaw of a large sensor stays well below this; more is not a preview.
constexpr std::size_t kPreviewOutputCap = std::size_t{128} << 20;
constexpr std::size_t kOrientationOutputCap = 64 * 1024;

fs::path absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code ignored;
  return fs::absolute(path, ignored);
}

// stat resolves symbolic links, so a link whose target is gone counts as absent.
bool exists_following_links(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

using ExiftoolRun = Result<platform::ProgramOutput, platform::RunProgramError>;

// ExifTool is given absolute paths only, so no file name reads as one of its options.
ExiftoolRun run_exiftool(const fs::path& exiftool, const fs::path& input, const std::vector<std::string>& args,
                         std::size_t output_cap) {
  platform::RunOptions options;
  // The limit is read for each run, so a change made through raw_proxy_limits applies from the
  // next run on.
  options.limit = raw_proxy_limits().exiftool;
  options.output_cap = output_cap;
  options.inputs = {input};
  return platform::run_program(exiftool, args, options);
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts one leading plus sign, which from_chars would reject, and then demands that the digits
// fill the whole text. "+6" gives 6, "6x" and "-1" are invalid, and 99999999999 overflows 32 bits
// and gets the message of its own.
Result<std::uint32_t> parse_orientation(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || (error == std::errc() && end != digits.data() + digits.size()) ||
      error == std::errc::invalid_argument) {
    return fail(fmt::format("Invalid Orientation value {}: invalid digit found in string", text));
  }
  if (error == std::errc::result_out_of_range) {
    return fail(fmt::format("Invalid Orientation value {}: number too large to fit in target type", text));
  }
  return value;
}

// The embedded route first, then ffmpeg; the proxy is in `temporary` on success.
Status make_raw_proxy(const std::string& path, const fs::path& temporary, const std::optional<fs::path>& exiftool,
                      const std::optional<fs::path>& ffmpeg) {
  if (exiftool) {
    if (extract_embedded_raw_preview(*exiftool, path, temporary)) {
      const auto side = decoded_long_side(temporary);
      // Once a preview is large enough, the result of the orientation step is final: an error
      // there is returned and does not lead on to ffmpeg. A preview that cannot be decoded, or is
      // too small, is removed and ffmpeg gets its turn.
      if (side && *side >= kSmallestProxyLongSide) return apply_raw_orientation(*exiftool, path, temporary);
    }
    ::unlink(temporary.c_str());
  }
  if (!ffmpeg) return fail(std::string(kRawPreviewUnavailable));
  // With ExifTool at hand, ffmpeg is told not to rotate, because apply_raw_orientation does so
  // below and the turn would otherwise be applied twice. Without ExifTool, ffmpeg's own rotation
  // is left on.
  QX_TRY_VOID(run_ffmpeg_raw_proxy(*ffmpeg, path, temporary, exiftool.has_value()));
  // A successful ffmpeg run does not prove that a frame was written, so the file itself is
  // checked.
  if (!exists_following_links(temporary)) return fail("FFmpeg did not produce a RAW proxy");
  if (exiftool) QX_TRY_VOID(apply_raw_orientation(*exiftool, path, temporary));
  return {};
}

}  // namespace

bool is_camera_raw_extension(std::string_view lower_ext) {
  return std::find(kCameraRawExtensions.begin(), kCameraRawExtensions.end(), lower_ext) != kCameraRawExtensions.end();
}

RawProxyLimits& raw_proxy_limits() {
  static RawProxyLimits limits;
  return limits;
}

// The version text is part of the hash, so changing it gives proxies new names and leaves the old
// files unmatched.
std::string raw_proxy_cache_key(std::string_view path, std::int64_t modified) {
  return blake3_hex(fmt::format("{}|{}|proxy-v2", path, modified));
}

namespace {
// Embedded previews are JPEG; nothing else is handed to a decoder.
constexpr std::string_view kJpegLoader[] = {"jpegload"};
}  // namespace

// Runs ExifTool once per tag, decodes what comes back and keeps the picture with the longest side
// in memory. `output` is not touched until a winner is known, so a failed search writes nothing.
Status extract_embedded_raw_preview(const fs::path& exiftool, const fs::path& raw, const fs::path& output) {
  const std::string source = absolute_path(raw).string();
  std::optional<std::string> best;
  std::uint32_t best_side = 0;
  for (const auto tag : kPreviewTags) {
    auto run = run_exiftool(exiftool, source, {"-b", "-" + std::string(tag), source}, kPreviewOutputCap);
    if (!run) {
      // A program that cannot start, or an input that is not a regular file, has nothing to do
      // with the tag, so the search ends here with an error.
      if (run.error().kind == platform::RunProgramError::Kind::Spawn) {
        return fail("Failed to spawn exiftool: " + run.error().text);
      }
      if (run.error().kind == platform::RunProgramError::Kind::NotRegular) {
        return fail("Not a regular file: " + run.error().text);
      }
      // A tool that hangs on one tag hangs on the next: the limit is spent once.
      if (run.error().kind == platform::RunProgramError::Kind::TimedOut) break;
      // Other failures cost just this tag. After a timeout the loop ends too, but a picture found
      // earlier is still used.
      continue;
    }
    if (run->exit_code != 0 || run->signal != 0 || run->out.size() < kSmallestEmbeddedPreview) continue;
    auto picture = open_image_from_bytes(run->out, kJpegLoader);
    if (!picture) continue;
    const auto side = std::uint32_t(std::max(image_width(*picture), image_height(*picture)));
    if (side == 0) continue;
    // With sides of 1620, 1620 and 160 in tag order, the first picture is kept: the second is not
    // longer and the third is shorter.
    if (!best || side > best_side) {
      best = std::move(run->out);
      best_side = side;
    }
  }
  if (!best) return fail("No embedded preview found");
  if (best_side < kSmallestProxyLongSide) return fail("Embedded preview too small");
  return write_thumbnail_bytes(output, *best, "Failed to write embedded preview: ");
}

// Builds the list in ffmpeg's positional order, where options apply to the file named after them.
// The rotation switch and the protocol whitelist must therefore stand before -i, and the scaling
// and quality options between the input and the output.
std::vector<std::string> ffmpeg_raw_proxy_arguments(const fs::path& raw, const fs::path& output,
                                                    bool suppress_autorotate) {
  std::vector<std::string> args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  if (suppress_autorotate) args.emplace_back("-noautorotate");
  for (std::string arg : {"-protocol_whitelist", "file", "-i"}) args.push_back(std::move(arg));
  // The explicit protocol keeps a colon in a file name from being read as the end of a protocol
  // name.
  args.push_back("file:" + absolute_path(raw).string());
  // The frame is fitted into the box with its proportions kept: 6000 × 4000 becomes about 4096 ×
  // 2731. A smaller frame is enlarged to the box as well.
  for (std::string arg : {"-vf", "scale=4096:4096:force_original_aspect_ratio=decrease", "-frames:v", "1", "-q:v", "6"}) {
    args.push_back(std::move(arg));
  }
  args.push_back(output.string());
  return args;
}

Status run_ffmpeg_raw_proxy(const fs::path& ffmpeg, const fs::path& raw, const fs::path& output,
                            bool suppress_autorotate) {
  return run_ffmpeg(ffmpeg, raw, ffmpeg_raw_proxy_arguments(raw, output, suppress_autorotate), raw_proxy_limits().ffmpeg,
                    "ffmpeg RAW proxy generation timed out");
}

Status apply_raw_orientation(const fs::path& exiftool, const fs::path& raw, const fs::path& proxy) {
  const auto source = absolute_path(raw);
  // -n asks for the number instead of a description, and the threefold -s leaves the bare value
  // without a tag name, which is what parse_orientation needs.
  auto run = run_exiftool(exiftool, source, {"-Orientation", "-n", "-s", "-s", "-s", source.string()},
                          kOrientationOutputCap);
  if (!run) {
    if (run.error().kind == platform::RunProgramError::Kind::Spawn) {
      return fail("Failed to spawn exiftool: " + run.error().text);
    }
    if (run.error().kind == platform::RunProgramError::Kind::NotRegular) {
      return fail("Not a regular file: " + run.error().text);
    }
    return {};  // no answer in time: the proxy stays as it is
  }
  if (run->exit_code != 0 || run->signal != 0) return {};
  const std::string text = to_utf8_lossy(run->out);
  const auto value = trimmed(text);
  if (value.empty()) return {};
  // Numbers outside the EXIF range are pulled into it: 0 becomes 1 and leaves the proxy alone, 9
  // becomes 8. Text that is not a number is an error.
  const std::uint32_t orientation = std::clamp<std::uint32_t>(QX_TRY(parse_orientation(value)), 1, 8);
  // Leaving before the decode spares an upright proxy a second lossy JPEG encoding.
  if (orientation == 1) return {};

  auto picture = open_image_by_extension(proxy.string());
  if (!picture) return fail("Failed to decode RAW proxy for orientation: " + picture.error());
  auto upright = apply_exif_orientation(*picture, orientation);
  if (!upright) return fail("Failed to decode RAW proxy for orientation: " + upright.error());
  EncodeOptions options;
  options.format = EncodeFormat::Jpeg;
  options.jpeg_quality = kOrientedProxyQuality;
  // Encoded whole before the file is rewritten: the decoder reads the proxy lazily.
  auto bytes = encode_image(*upright, options);
  if (!bytes) return fail("RAW proxy JPEG encode failed: " + bytes.error());
  // Both images are let go before the write truncates the file they were opened from.
  picture->reset();
  upright->reset();
  return write_thumbnail_bytes(proxy, *bytes, "Failed to create RAW proxy: ");
}

// Answers none instead of an error, which lets make_raw_proxy treat an undecodable preview like
// one that is too small.
std::optional<std::uint32_t> decoded_long_side(const fs::path& path) {
  auto picture = open_image_by_extension(path.string());
  if (!picture) return std::nullopt;
  return std::uint32_t(std::max(image_width(*picture), image_height(*picture)));
}

Result<std::string> get_or_create_raw_proxy(ArtifactCache& cache, const std::string& path,
                                            const std::optional<fs::path>& exiftool,
                                            const std::optional<fs::path>& ffmpeg) {
  QX_TRY_VOID(check_regular_source(path));
  if (!is_camera_raw_extension(lower_extension(path))) return fail("Not a camera RAW file");
  const auto modified = QX_TRY(source_modified_ms(path));
  const auto dir = QX_TRY(artifact_cache::artifact_namespace_dir(cache, artifact_cache::ArtifactNamespace::MediaProxies,
                                                                kRawProxyProvider, kRawProxyVersion));
  QX_TRY_VOID(ensure_thumbnail_dir(dir));
  const auto key = raw_proxy_cache_key(path, modified);
  const fs::path target = dir / (key + ".jpg");
  if (exists_following_links(target)) return path_text(target);

  // The target path serves as the key, so requests for different proxies do not wait for each
  // other.
  return generate_once(target.string(), [&]() -> Result<std::string> {
    // A run for this key may have published while this one waited.
    if (exists_following_links(target)) return path_text(target);
    // This caller holds the claim on the key, so within this process these are leftovers of
    // earlier runs. The published file has no ".tmp." in its name and is not matched.
    remove_temporaries_of(dir, key);
    // The name has to end in .jpg: open_image_by_extension goes by the extension, and ffmpeg picks
    // its output format from it.
    const auto temporary = unique_temporary_path(dir, key, "jpg");
    auto made = make_raw_proxy(path, temporary, exiftool, ffmpeg);
    if (!made) {
      ::unlink(temporary.c_str());
      return fail(std::move(made).error());
    }
    return publish_thumbnail(cache, temporary, target, "Failed to finalize RAW proxy: ");
  });
}

}  // namespace quorex::media
