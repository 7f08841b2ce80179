#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "services/cloud_locations/cloud_locations.h"
#include "services/network_mount/drive_list.h"

namespace quorex::commands {

// Both answer an empty list rather than fail.
Result<std::vector<network_mount::DriveInfo>> get_drives_cmd();
Result<std::vector<cloud_locations::CloudLocationInfo>> get_cloud_locations_cmd();

// Ejects the volume mounted at `path`, or unmounts it when it cannot be ejected.
Status eject_volume_cmd(std::string path);

}  // namespace quorex::commands
