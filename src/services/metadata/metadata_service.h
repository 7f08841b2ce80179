#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/result.h"
#include "services/metadata/media_tool_status.h"
#include "services/metadata/tool_discovery.h"

namespace quorex::metadata {

// The sidecar programs found at start-up, kept for the whole run.
struct MetadataTools {
  std::optional<std::filesystem::path> ffmpeg;
  MediaToolStatus ffprobe;
  std::optional<std::filesystem::path> exiftool;
};

// The managed state of the metadata service. FIXME: the extractor registry, the admission
// lanes and the in-flight tables arrive with the metadata commands.
struct MetadataServiceState {
  MetadataTools tools;
};

// ffmpeg, then ffprobe (which may sit beside that ffmpeg), then ExifTool. Never fails: a tool
// that is missing or does not answer is recorded as absent.
MetadataTools discover_metadata_tools(const ToolSearch& search);

std::shared_ptr<MetadataServiceState> new_metadata_service_state(MetadataTools tools);

}  // namespace quorex::metadata
