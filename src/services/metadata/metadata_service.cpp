#include "services/metadata/metadata_service.h"

namespace quorex::metadata {

namespace {

constexpr std::size_t kNativePermits = 4;
constexpr std::size_t kExternalPermits = 1;

}  // namespace

MetadataTools discover_metadata_tools(const ToolSearch& search) {
  MetadataTools tools;
  tools.ffmpeg = find_ffmpeg(search);
  tools.ffprobe = probe_ffprobe_status(search, tools.ffmpeg);
  tools.exiftool = find_exiftool(search);
  return tools;
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state(MetadataTools tools) {
  std::optional<std::filesystem::path> ffprobe;
  if (tools.ffprobe.available && tools.ffprobe.path) ffprobe = *tools.ffprobe.path;
  auto extractors = build_metadata_extractors(std::move(ffprobe), tools.exiftool);
  return new_metadata_service_state(std::move(tools), std::move(extractors));
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state(
    MetadataTools tools, std::shared_ptr<const MetadataExtractorRegistry> extractors) {
  auto state = std::make_shared<MetadataServiceState>();
  state->tools = std::move(tools);
  state->extractors = std::move(extractors);
  state->lanes =
      new_metadata_admission_lanes(kNativePermits, kExternalPermits, std::make_shared<MetadataServiceCounters>());
  state->metadata_in_flight = std::make_shared<MetadataInFlightMap<MetadataReply>>();
  state->cover_in_flight = std::make_shared<MetadataInFlightMap<CoverReply>>();
  return state;
}

}  // namespace quorex::metadata
