/*
 * Builds the list of drives from two sources: the mount table, and the folder where gvfs shows the
 * user's SMB shares. list_drives reads both, so a failure of one still leaves the other's entries,
 * and puts them in one order by kind and label. drives_from_mounts and gvfs_share_drives take
 * their input as arguments instead of finding it themselves. SMB shares from either source get
 * their network target from build_smb_share_url.
 */
#include "services/network_mount/drive_list.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "core/percent_encoding.h"
#include "services/file_ops/path_text.h"
#include "services/network_mount/share_url.h"

namespace quorex::network_mount {

namespace {

// Gives the list order, lowest first; a kind not named here goes last.
int kind_rank(std::string_view kind) {
  if (kind == "internal") return 1;
  if (kind == "network") return 2;
  if (kind == "external") return 3;
  if (kind == "disk_image") return 4;
  return 5;
}

std::string_view kind_name(platform::VolumeKind kind) {
  switch (kind) {
    case platform::VolumeKind::External: return "external";
    case platform::VolumeKind::Network: return "network";
    // Internal shares the final return, which also answers for a value outside the cases.
    case platform::VolumeKind::Internal: break;
  }
  return "internal";
}

bool is_smb_filesystem(std::string_view fs_type) {
  return fs_type == "cifs" || fs_type == "smb3" || fs_type == "smbfs" || fs_type == "fuse.cifs";
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  std::uint16_t port = 0;
  auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text has to be a number that fits 16 bits: "445x", "70000" and an empty text all
  // give none.
  if (ec != std::errc() || last != text.data() + text.size() || text.empty()) return std::nullopt;
  return port;
}

// The value of "port=" in a comma-separated option list.
std::optional<std::uint16_t> port_option(std::string_view options) {
  std::size_t start = 0;
  while (start <= options.size()) {
    std::size_t end = options.find(',', start);
    if (end == std::string_view::npos) end = options.size();
    std::string_view option = options.substr(start, end - start);
    // The first "port=" decides, even if its value does not parse: "rw,port=1445,port=9" gives
    // 1445.
    if (option.starts_with("port=")) return parse_port(option.substr(5));
    start = end + 1;
  }
  return std::nullopt;
}

void sort_drives(std::vector<DriveInfo>& drives) {
  // Entries with equal kind and label keep their incoming order.
  std::stable_sort(drives.begin(), drives.end(), [](const DriveInfo& a, const DriveInfo& b) {
    const int rank_a = kind_rank(a.drive_type);
    const int rank_b = kind_rank(b.drive_type);
    if (rank_a != rank_b) return rank_a < rank_b;
    return a.label < b.label;
  });
}

std::filesystem::path gvfs_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "gvfs";
  }
  // Without a usable XDG_RUNTIME_DIR, user id 1000 gives /run/user/1000/gvfs.
  return std::filesystem::path("/run/user") / std::to_string(::getuid()) / "gvfs";
}

}  // namespace

std::vector<DriveInfo> gvfs_share_drives(const std::filesystem::path& gvfs_dir) {
  std::vector<DriveInfo> drives;
  std::error_code error;
  // A folder that is missing or unreadable sets `error` and yields an empty list; an error midway
  // ends the loop and keeps what was gathered.
  for (std::filesystem::directory_iterator it(gvfs_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::string_view spec = name;
    if (!spec.starts_with("smb-share:")) continue;
    spec.remove_prefix(10);
    std::string server;
    std::string share;
    std::optional<std::uint16_t> port;
    while (!spec.empty()) {
      const auto comma = spec.find(',');
      const std::string_view pair = spec.substr(0, comma);
      spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
      const auto equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view key = pair.substr(0, equals);
      // Decoded only after the split, so an encoded comma or equals sign stays part of its value.
      // "smb-share:server=nas,share=My%20Docs" gives server "nas" and share "My Docs"; a repeated
      // key takes the later value.
      const std::string value = percent_decode(pair.substr(equals + 1));
      if (key == "server") server = value;
      if (key == "share") share = value;
      if (key == "port") port = parse_port(value);
    }
    if (server.empty() || share.empty()) continue;
    DriveInfo drive;
    drive.path = services::file_ops::path_text(it->path());
    drive.label = "Network Drive (" + drive.path + ")";
    drive.drive_type = "network";
    // Ejecting a share unmounts it; gvfs mounts are the user's own to undo.
    drive.ejectable = true;
    drive.network_target = build_smb_share_url(server, share, port);
    drives.push_back(std::move(drive));
  }
  // Directory order is unspecified; sorting by path makes the result repeatable.
  std::sort(drives.begin(), drives.end(), [](const DriveInfo& a, const DriveInfo& b) { return a.path < b.path; });
  return drives;
}

std::optional<std::string> smb_mount_target(const platform::MountEntry& entry) {
  if (!is_smb_filesystem(entry.fs_type)) return std::nullopt;
  std::string source = entry.source;
  // Backslashes are accepted as separators: "\\nas\docs" becomes "//nas/docs", with host "nas" and
  // share "docs".
  std::replace(source.begin(), source.end(), '\\', '/');
  std::string_view rest = source;
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  std::string_view share = rest.substr(slash + 1);
  while (share.starts_with('/')) share.remove_prefix(1);
  while (share.ends_with('/')) share.remove_suffix(1);
  if (host.empty() || share.empty()) return std::nullopt;
  auto port = port_option(entry.super_options);
  // Asked only when the super options gave no usable port.
  if (!port) port = port_option(entry.mount_options);
  return build_smb_share_url(host, share, port);
}

std::vector<DriveInfo> drives_from_mounts(const std::vector<platform::MountEntry>& table,
                                          const platform::VolumeProbe& probe) {
  std::vector<DriveInfo> drives;
  for (const auto& volume : platform::user_volumes(table)) {
    DriveInfo drive;
    drive.path = to_utf8_lossy(volume.mount_point);
    const auto kind = probe.kind(volume);
    drive.drive_type = kind_name(kind);
    drive.ejectable = kind == platform::VolumeKind::External;
    // Stays empty for a network volume that is not SMB, such as NFS.
    if (kind == platform::VolumeKind::Network) drive.network_target = smb_mount_target(volume);
    const std::string volume_label = to_utf8_lossy(probe.label(volume));
    if (!volume_label.empty()) {
      drive.label = volume_label + " (" + drive.path + ")";
    } else if (kind == platform::VolumeKind::Network) {
      drive.label = "Network Drive (" + drive.path + ")";
    } else {
      drive.label = "Local Disk (" + drive.path + ")";
    }
    drives.push_back(std::move(drive));
  }
  sort_drives(drives);
  return drives;
}

std::vector<DriveInfo> list_drives() {
  std::vector<DriveInfo> drives;
  // A mount table that cannot be read is not reported: the list then holds the shares alone.
  if (auto table = platform::read_mount_table()) drives = drives_from_mounts(*table, platform::VolumeProbe());
  auto shares = gvfs_share_drives(gvfs_folder());
  drives.insert(drives.end(), std::make_move_iterator(shares.begin()), std::make_move_iterator(shares.end()));
  // Sorted again because the shares were appended behind mounts already in order.
  sort_drives(drives);
  return drives;
}

}  // namespace quorex::network_mount
