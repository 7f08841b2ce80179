#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "services/media/audio_tags.h"
#include "services/metadata/media_tool_status.h"
#include "services/metadata/metadata_admission.h"
#include "services/metadata/metadata_extractor.h"
#include "services/metadata/metadata_registry.h"
#include "services/metadata/tool_discovery.h"

namespace quorex::metadata {

// The sidecar programs found at start-up, kept for the whole run.
struct MetadataTools {
  std::optional<std::filesystem::path> ffmpeg;
  MediaToolStatus ffprobe;
  std::optional<std::filesystem::path> exiftool;
};

// What a metadata request answers: the fields, none (no extractor), or a message.
using MetadataReply = Result<std::optional<MetadataMap>>;
// What a cover request answers: the picture, none, or a message.
using CoverReply = Result<std::optional<media::EmbeddedAudioCover>>;

// The tools and the extractors built on their ffprobe and ExifTool.
struct MetadataToolset {
  MetadataTools tools;
  std::shared_ptr<const MetadataExtractorRegistry> extractors;
};

// The managed state of the metadata service, built once at start-up. Finding the tools starts
// each of them, so start-up does not wait for it: the first request that needs them does,
// unless the search that activation starts on the blocking pool has ended.
class MetadataServiceState {
 public:
  explicit MetadataServiceState(std::function<MetadataToolset()> find_toolset);

  // The first call finds the toolset; every later or concurrent call answers the same one.
  const MetadataTools& tools() const { return toolset().tools; }
  const MetadataExtractorRegistry& extractors() const { return *toolset().extractors; }

  // 4 native permits, 1 external; their counters and the service's in `lanes.counters`.
  MetadataAdmission lanes;
  std::shared_ptr<MetadataInFlightMap<MetadataReply>> metadata_in_flight;
  std::shared_ptr<MetadataInFlightMap<CoverReply>> cover_in_flight;

  MetadataServiceCounters& stats() const { return *lanes.counters; }

 private:
  const MetadataToolset& toolset() const;

  mutable std::function<MetadataToolset()> find_toolset_;
  mutable std::once_flag found_;
  mutable MetadataToolset toolset_;
};

// ffmpeg, then ffprobe (which may sit beside that ffmpeg), then ExifTool. Never fails: a tool
// that is missing or does not answer is recorded as absent.
MetadataTools discover_metadata_tools(const ToolSearch& search);

// The registry built from the tools' ffprobe and ExifTool.
MetadataToolset metadata_toolset(MetadataTools tools);

// A state whose tools are found by `search` on first need.
std::shared_ptr<MetadataServiceState> new_metadata_service_state_for(ToolSearch search);
// With tools found already.
std::shared_ptr<MetadataServiceState> new_metadata_service_state(MetadataTools tools);
// With a registry of the caller's (tests give extractors shorter limits).
std::shared_ptr<MetadataServiceState> new_metadata_service_state(
    MetadataTools tools, std::shared_ptr<const MetadataExtractorRegistry> extractors);

}  // namespace quorex::metadata
