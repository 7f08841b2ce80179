/*
 * Finds the media tools, builds extractors on them and keeps both in a state shared by requests.
 * Each factory gives the state a callable that yields a toolset; `toolset()` runs it on first need
 * and stores the result. The factory taking a search defers all discovery to that moment, while
 * those taking tools have their toolset ready beforehand.
 */
#include "services/metadata/metadata_service.h"

#include <utility>

namespace quorex::metadata {

namespace {

constexpr std::size_t kNativePermits = 4;
constexpr std::size_t kExternalPermits = 1;

}  // namespace

MetadataTools discover_metadata_tools(const ToolSearch& search) {
  MetadataTools tools;
  tools.ffmpeg = remembered_ffmpeg(search);
  tools.ffprobe = probe_ffprobe_status(search, tools.ffmpeg);
  tools.exiftool = remembered_exiftool(search);
  return tools;
}

MetadataToolset metadata_toolset(MetadataTools tools) {
  std::optional<std::filesystem::path> ffprobe;
  // A path alone is not enough: when the status says unavailable, the extractors are built without
  // ffprobe.
  if (tools.ffprobe.available && tools.ffprobe.path) ffprobe = *tools.ffprobe.path;
  auto extractors = build_metadata_extractors(std::move(ffprobe), tools.exiftool);
  return MetadataToolset{std::move(tools), std::move(extractors)};
}

MetadataServiceState::MetadataServiceState(std::function<MetadataToolset()> find_toolset)
    : lanes(
          new_metadata_admission_lanes(kNativePermits, kExternalPermits, std::make_shared<MetadataServiceCounters>())),
      metadata_in_flight(std::make_shared<MetadataInFlightMap<MetadataReply>>()),
      cover_in_flight(std::make_shared<MetadataInFlightMap<CoverReply>>()),
      find_toolset_(std::move(find_toolset)) {}

const MetadataToolset& MetadataServiceState::toolset() const {
  // Concurrent first callers wait here until the toolset is stored. The exchange empties the
  // member, so the callable and what it captured are freed once it has run.
  std::call_once(found_, [this] { toolset_ = std::exchange(find_toolset_, nullptr)(); });
  return toolset_;
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state_for(ToolSearch search) {
  return std::make_shared<MetadataServiceState>(
      [search = std::move(search)] { return metadata_toolset(discover_metadata_tools(search)); });
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state(MetadataTools tools) {
  // Moving the capture out leaves it spent, which holds only because `toolset()` calls this once.
  return std::make_shared<MetadataServiceState>(
      [toolset = metadata_toolset(std::move(tools))]() mutable { return std::move(toolset); });
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state(
    MetadataTools tools, std::shared_ptr<const MetadataExtractorRegistry> extractors) {
  return std::make_shared<MetadataServiceState>(
      [toolset = MetadataToolset{std::move(tools), std::move(extractors)}]() mutable { return std::move(toolset); });
}

}  // namespace quorex::metadata
