#pragma once

#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "platform/mount_table.h"

namespace quorex::network_mount {

// One drive of the navigator: a mount point the user browses.
struct DriveInfo {
  std::string path;   // the mount point
  std::string label;  // "<volume label> (<path>)", "Local Disk (<path>)" or "Network Drive (<path>)"
  bool ejectable = false;
  std::string drive_type;                     // "internal", "external" or "network"
  std::optional<std::string> network_target;  // the SMB share URL of a network drive

  friend bool operator==(const DriveInfo&, const DriveInfo&) = default;
};

template <std::same_as<DriveInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DriveInfo", json::required("path", &T::path), json::required("label", &T::label),
                         json::required("ejectable", &T::ejectable), json::required("drive_type", &T::drive_type),
                         json::optional("network_target", &T::network_target).omitted_when_absent());
}

// The share URL of an SMB mount ("//host/share/folder", with a "port=" option when not 445);
// none for other file systems and for sources without a share.
std::optional<std::string> smb_mount_target(const platform::MountEntry& entry);

// The drives among `table`'s mounts, internal ones first, then network, then external,
// each group ordered by label byte for byte.
std::vector<DriveInfo> drives_from_mounts(const std::vector<platform::MountEntry>& table,
                                          const platform::VolumeProbe& probe);

// The SMB shares that GIO has mounted, as the folders of its FUSE bridge `gvfs_dir` shows
// them ("smb-share:server=nas,share=media"), in name order.
std::vector<DriveInfo> gvfs_share_drives(const std::filesystem::path& gvfs_dir);

// The drives of this machine: its mounts, and the shares GIO has mounted, in the order
// above; empty when nothing can be read.
std::vector<DriveInfo> list_drives();

}  // namespace quorex::network_mount
