#pragma once

// What the settings page shows about the sidecar tools, probed afresh on every call, and the
// licence notices that ship with the program.

#include <filesystem>
#include <functional>
#include <optional>

#include "core/result.h"
#include "services/metadata/media_tool_status.h"
#include "services/metadata/tool_discovery.h"

namespace quorex::metadata {

// ffmpeg as `find_ffmpeg` resolves it; `version` is the whole output of "-version", line ends
// kept; `bundled` when the resolved path is the sidecar candidate.
MediaToolStatus probe_ffmpeg_status(const ToolSearch& search);

// ExifTool as `find_exiftool` resolves it; `version` is the trimmed output of "-ver", null
// when that is empty.
MediaToolStatus probe_exiftool_status(const ToolSearch& search);

enum class LegalNotice { Ffmpeg, Exiftool };

// Opens the notice in the resource folder with `open` (the desktop's default application).
// Fails with "Failed to resolve FFmpeg legal notice: ..." or "Failed to open FFmpeg legal
// notice: ..." (ExifTool likewise).
Status open_legal_notice(LegalNotice notice, const std::optional<std::filesystem::path>& resource_dir,
                         const std::function<Status(const std::filesystem::path&)>& open);

}  // namespace quorex::metadata
