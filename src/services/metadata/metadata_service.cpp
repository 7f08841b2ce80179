#include "services/metadata/metadata_service.h"

namespace quorex::metadata {

MetadataTools discover_metadata_tools(const ToolSearch& search) {
  MetadataTools tools;
  tools.ffmpeg = find_ffmpeg(search);
  tools.ffprobe = probe_ffprobe_status(search, tools.ffmpeg);
  tools.exiftool = find_exiftool(search);
  return tools;
}

std::shared_ptr<MetadataServiceState> new_metadata_service_state(MetadataTools tools) {
  auto state = std::make_shared<MetadataServiceState>();
  state->tools = std::move(tools);
  return state;
}

}  // namespace quorex::metadata
