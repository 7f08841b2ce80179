/*
 * Finds the label and kind of a mounted volume from udev's label links and the sysfs block device
 * folders. Labels are read once in the constructor and keyed by canonical device path, so label()
 * must resolve a mount's source the same way before looking it up. kind() reads sysfs anew at each
 * call. Lookup failures are not reported: they end as an empty label or as Internal.
 */
#include <fstream>
#include <system_error>

#include "platform/mount_table.h"

namespace quorex::platform {

namespace {

namespace fs = std::filesystem;

// Answers -1 for a character that is not a hex digit, which the decoder uses to leave the text as
// it stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string canonical_text(const fs::path& path) {
  std::error_code error;
  auto resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// A missing or unreadable file gives an empty line, so the comparisons in kind() simply do not
// match.
std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The sysfs folder of the whole disk that holds the mount's block device, or empty.
fs::path disk_folder(const MountEntry& entry, const DeviceFolders& folders) {
  // Sources that are not device paths, such as "tmpfs" or "nas:/media", have no block device.
  if (!entry.source.starts_with('/')) return {};
  const std::string device = canonical_text(entry.source);
  if (device.empty()) return {};
  const std::string node = fs::path(device).filename().string();
  if (node.empty()) return {};
  std::error_code error;
  fs::path folder = fs::canonical(folders.block_class / node, error);
  if (error) return {};
  // A partition's folder lies inside its disk's: /dev/sda1 resolves to .../sda/sda1, which holds a
  // "partition" file, so the parent .../sda is the answer. A whole disk has no such file and is
  // kept.
  if (path_exists(folder / "partition")) folder = folder.parent_path();
  return folder;
}

}  // namespace

bool is_network_filesystem(std::string_view fs_type) {
  static constexpr std::string_view kNetwork[] = {
      "afs",         "ceph",      "cifs",       "davfs",     "fuse.cifs", "fuse.davfs2", "fuse.glusterfs",
      "fuse.rclone", "fuse.s3fs", "fuse.sshfs", "glusterfs", "ncpfs",     "nfs",         "nfs4",
      "smb3",        "smbfs",     "sshfs"};
  for (auto name : kNetwork) {
    if (name == fs_type) return true;
  }
  return false;
}

// "My\x20Disk" becomes "My Disk": the digits 2 and 0 give 2 * 16 + 0 = 32, a space. An escape that
// is cut short or has a bad digit is copied unchanged.
std::string decode_label_link_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const int high = hex_value(name[i + 2]);
      const int low = hex_value(name[i + 3]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Three here and one from the loop step past the four characters of the escape.
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

VolumeProbe::VolumeProbe(DeviceFolders folders) : folders_(std::move(folders)) {
  std::error_code error;
  // A missing folder or an error midway ends the loop without throwing; labels found until then
  // are kept.
  for (fs::directory_iterator it(folders_.by_label, error), end; !error && it != end; it.increment(error)) {
    const std::string device = canonical_text(it->path());
    if (device.empty()) continue;
    // When several links lead to one device, the first one listed stays, as emplace does not
    // overwrite.
    labels_.emplace(device, decode_label_link_name(it->path().filename().string()));
  }
}

std::string VolumeProbe::label(const MountEntry& entry) const {
  if (!entry.source.starts_with('/')) return {};
  const std::string device = canonical_text(entry.source);
  if (device.empty()) return {};
  auto found = labels_.find(device);
  return found == labels_.end() ? std::string() : found->second;
}

// The network test comes first because such mounts have no disk folder and would otherwise count
// as Internal.
VolumeKind VolumeProbe::kind(const MountEntry& entry) const {
  if (is_network_filesystem(entry.fs_type)) return VolumeKind::Network;
  const fs::path disk = disk_folder(entry, folders_);
  if (disk.empty()) return VolumeKind::Internal;
  if (first_line(disk / "removable") == "1") return VolumeKind::External;
  if (first_line(disk / "device" / "type") == "SD") return VolumeKind::External;
  // The folder is a resolved path, so a disk attached over USB has its bus, such as "usb1", among
  // the path's parts, even when "removable" does not say 1.
  for (const auto& part : disk) {
    if (part.string().starts_with("usb")) return VolumeKind::External;
  }
  return VolumeKind::Internal;
}

}  // namespace quorex::platform
