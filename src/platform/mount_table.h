#pragma once

// The system's mount table: its entries, the ones a user browses as drives, their sizes, and
// a watcher that reports every change of the table.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// One mount. Paths and names are decoded from the table's escapes ("\040" is a space).
struct MountEntry {
  std::uint64_t mount_id = 0;
  std::uint64_t parent_id = 0;
  std::string device;  // "major:minor"
  std::string root;    // the folder of the file system that appears at the mount point
  std::string mount_point;
  std::string mount_options;
  std::vector<std::string> optional_fields;  // propagation tags such as "shared:1"
  std::string fs_type;
  std::string source;
  std::string super_options;

  friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// One line of the mount table; the error says what is malformed.
Result<MountEntry> parse_mount_line(std::string_view line);

// Every well-formed line in order; malformed and empty lines are passed over.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// The mount table of this process.
Result<std::vector<MountEntry>> read_mount_table();

// A kernel file system without user storage: proc, sysfs, cgroup, tmpfs and the like.
bool is_pseudo_filesystem(std::string_view fs_type);

// The mounts a user browses as drives, in table order. Left out: pseudo file systems, mount
// points of the system's own plumbing (/proc, /sys, /dev, /run except /run/media, /snap,
// /var/lib, /var/snap), and bind mounts: a mount whose device an earlier kept mount already
// shows from the same folder or one above it.
std::vector<MountEntry> user_volumes(const std::vector<MountEntry>& table);

// A file system reached over the network: NFS, SMB, SSHFS and the like.
bool is_network_filesystem(std::string_view fs_type);

enum class VolumeKind { Internal, External, Network };

// Where the system publishes what it knows about block devices.
struct DeviceFolders {
  std::filesystem::path by_label = "/dev/disk/by-label";  // udev's links named by volume label
  std::filesystem::path block_class = "/sys/class/block";
};

// Labels and kinds of mounted volumes. Reads the label links once, when built.
class VolumeProbe {
 public:
  explicit VolumeProbe(DeviceFolders folders = {});

  // The volume label of the mount's device; empty when it has none.
  std::string label(const MountEntry& entry) const;

  // Network for network file systems; External for removable, optical, SD-card and USB
  // devices; Internal for everything else.
  VolumeKind kind(const MountEntry& entry) const;

 private:
  DeviceFolders folders_;
  std::map<std::string, std::string> labels_;  // canonical device path -> label
};

// A label link's name as udev writes it, "\x20" and the like decoded.
std::string decode_label_link_name(std::string_view name);

struct VolumeSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;
  std::uint64_t available_bytes = 0;  // free to an unprivileged user
};

// "Failed to read volume size of <path>: <io error>" on failure.
Result<VolumeSpace> volume_space(const std::filesystem::path& mount_point);

// Watches the mount table on a thread of its own and calls `changed` there, with the table
// before and after, each time the table changes. Destroying the watcher stops and joins the
// thread; no call runs after the destructor returns.
class MountTableWatcher {
 public:
  using Changed = std::function<void(const std::vector<MountEntry>& before, const std::vector<MountEntry>& after)>;

  // Fails when the table cannot be opened or read, or the thread cannot start.
  static Result<std::unique_ptr<MountTableWatcher>> start(Changed changed);

  MountTableWatcher(const MountTableWatcher&) = delete;
  MountTableWatcher& operator=(const MountTableWatcher&) = delete;
  ~MountTableWatcher();

  struct Impl;

 private:
  explicit MountTableWatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorex::platform
