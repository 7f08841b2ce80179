/*
 * Reports whether ffmpeg and ExifTool can be found, where and in which version, and opens their
 * licence notices. Each probe looks up the bundled candidate and the resolved tool separately,
 * lets `status_of` compare them, then asks the resolved one for its version. Opening a notice
 * involves no tool search; it builds a path and hands it to the caller's `open`.
 */
#include "services/metadata/sidecar_status.h"

#include <string_view>

#include <fmt/format.h>

namespace quorex::metadata {

namespace fs = std::filesystem;

namespace {

// The result views the caller's text: " 12.76\n" has first 1 and last 5, so 5 characters remain.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

MediaToolStatus status_of(const std::optional<fs::path>& sidecar, const std::optional<fs::path>& resolved) {
  MediaToolStatus status;
  status.available = resolved.has_value();
  if (resolved) status.path = resolved->string();
  // Paths are compared as spelled, so a link to the bundled file does not count as bundled.
  status.bundled = sidecar && resolved && sidecar->native() == resolved->native();
  return status;
}

}  // namespace

MediaToolStatus probe_ffmpeg_status(const ToolSearch& search) {
  const auto sidecar = find_bundled_sidecar(search, "ffmpeg", "-version");
  const auto resolved = find_ffmpeg(search);
  auto status = status_of(sidecar, resolved);
  if (resolved) status.version = probe_version(*resolved, "-version", search.version_limit);
  return status;
}

MediaToolStatus probe_exiftool_status(const ToolSearch& search) {
  const auto sidecar = find_bundled_sidecar(search, "exiftool", "-ver");
  const auto resolved = find_exiftool(search);
  auto status = status_of(sidecar, resolved);
  if (resolved) {
    // A tool that gives no version stays available; only `version` is left unset.
    if (auto output = probe_version(*resolved, "-ver", search.version_limit)) {
      const auto version = trim(*output);
      if (!version.empty()) status.version = std::string(version);
    }
  }
  return status;
}

Status open_legal_notice(LegalNotice notice, const std::optional<fs::path>& resource_dir,
                         const std::function<Status(const fs::path&)>& open) {
  const bool ffmpeg = notice == LegalNotice::Ffmpeg;
  const std::string_view tool = ffmpeg ? "FFmpeg" : "ExifTool";
  if (!resource_dir) {
    return fail(fmt::format("Failed to resolve {} legal notice: the program's folder is unknown", tool));
  }
  const auto path = *resource_dir / "licenses" / (ffmpeg ? "ffmpeg-LGPL.txt" : "exiftool-Artistic.txt");
  // Whether the file exists is not checked here; a failure reported by `open` becomes the
  // message's reason.
  auto opened = open(path);
  if (!opened) return fail(fmt::format("Failed to open {} legal notice: {}", tool, opened.error()));
  return {};
}

}  // namespace quorex::metadata
