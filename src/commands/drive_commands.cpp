#include "commands/drive_commands.h"

#include "platform/volume_eject.h"

namespace quorex::commands {

// The interface treats a failed listing as an empty one, so a listing that ends abnormally
// answers that instead of an error.
Result<std::vector<network_mount::DriveInfo>> get_drives_cmd() {
  try {
    return network_mount::list_drives();
  } catch (...) {
    return std::vector<network_mount::DriveInfo>{};
  }
}

Result<std::vector<cloud_locations::CloudLocationInfo>> get_cloud_locations_cmd() {
  try {
    return cloud_locations::list_cloud_locations();
  } catch (...) {
    return std::vector<cloud_locations::CloudLocationInfo>{};
  }
}

Status eject_volume_cmd(std::string path) { return platform::eject_volume(path); }

}  // namespace quorex::commands
