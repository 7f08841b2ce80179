/*
 * Checks how a mount table becomes the list of drives shown to the user. DeviceFixture builds a
 * small device tree in a temporary folder, and a VolumeProbe pointed at it lets drives_from_mounts
 * find labels and drive kinds without real hardware. Shares are covered twice: smb_mount_target
 * derives a URL from a kernel mount entry, and gvfs_share_drives derives one from folder names.
 * The last test runs list_drives on the machine itself, so it asserts only relations that hold on
 * differing systems.
 */
#include "services/network_mount/drive_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace quorex::network_mount {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not. The temporary stream closes at
// the end of the statement, so the text is on disk when the function returns.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The target is stored as given and, when relative, is resolved from the folder of the link:
// "../../sda1" in dev/disk/by-label leads to dev/sda1.
void link(const fs::path& at, const fs::path& target) {
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

// A small /dev and /sys: an ATA disk, a USB stick, an optical drive and an SD card.
class DeviceFixture {
 public:
  DeviceFixture() {
    for (const char* node : {"sda1", "sda2", "sdc1", "sdb1", "sr0", "mmcblk0p1"}) write_text(dev() / node, "");
    link(dev() / "disk/by-label/Data", "../../sda1");
    link(dev() / "disk/by-label/alpha", "../../sdc1");
    // The link name holds a literal backslash followed by x20, the way udev writes a space in a
    // label; the drive list must show "My Stick".
    link(dev() / "disk/by-label/My\\x20Stick", "../../sdb1");
    disk("pci0/ata1/block/sda", "0", {"sda1", "sda2"});
    disk("pci0/ata2/block/sdc", "0", {"sdc1"});
    disk("pci0/usb1/1-1/block/sdb", "0", {"sdb1"});
    disk("pci0/ata3/block/sr0", "1", {});
    disk("pci0/mmc0/block/mmcblk0", "0", {"mmcblk0p1"});
    // The card's "removable" file says 0, as the USB stick's does, yet both are expected as
    // external. The card is recognisable by this type, the stick by the usb1 part of its device
    // path.
    write_text(sys() / "devices/pci0/mmc0/block/mmcblk0/device/type", "SD\n");
  }

  fs::path dev() const { return dir_.path() / "dev"; }
  fs::path sys() const { return dir_.path() / "sys"; }
  platform::DeviceFolders folders() const { return {dev() / "disk/by-label", sys() / "class/block"}; }

 private:
  // Lays out one disk as sysfs does: the real folder under devices, and flat links to the disk and
  // its partitions under class/block. For "pci0/ata1/block/sda" the link class/block/sda points to
  // ../../devices/pci0/ata1/block/sda, so following it reveals the bus the disk hangs on.
  void disk(const std::string& folder, const std::string& removable, const std::vector<std::string>& partitions) {
    const fs::path disk = sys() / "devices" / folder;
    write_text(disk / "removable", removable + "\n");
    const std::string name = disk.filename().string();
    link(sys() / "class/block" / name, fs::path("../../devices") / folder);
    for (const auto& partition : partitions) {
      write_text(disk / partition / "partition", "1\n");
      link(sys() / "class/block" / partition, fs::path("../../devices") / folder / partition);
    }
  }

  // The folders handed out by dev(), sys() and folders() lie inside this directory, so the fixture
  // has to outlive their use.
  testing::TempDir dir_;
};

TEST(DriveList, DescribesEachMountWithItsLabelKindAndShare) {
  DeviceFixture devices;
  const std::string d = devices.dev().string();
  // Rows follow /proc/self/mountinfo: ids, device number, root within the file system, mount
  // point, options, then after the dash the type, source and super options. Three rows must yield
  // no drive: proc, tmpfs, and the bind mount whose root is /srv instead of "/". In the stick's
  // row \040 is an escaped space, and the lone byte \xe9 is not valid UTF-8, so it is expected as
  // U+FFFD.
  const std::string table = "27 1 8:1 / / rw - ext4 " + d +
                            "/sda1 rw\n"
                            "21 27 0:20 / /proc rw - proc proc rw\n"
                            "28 27 8:2 / /home rw - ext4 " +
                            d +
                            "/sda2 rw\n"
                            "29 27 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                            "30 27 8:1 /srv /srv/bind rw - ext4 " +
                            d +
                            "/sda1 rw\n"
                            "31 27 8:33 / /mnt/a rw - xfs " +
                            d +
                            "/sdc1 rw\n"
                            "32 27 8:17 / /media/u/My\\040Stick rw - vfat " +
                            d +
                            "/sdb1 rw\n"
                            "33 27 11:0 / /mnt/disc ro - iso9660 " +
                            d +
                            "/sr0 ro\n"
                            "34 27 179:1 / /mnt/sd rw - exfat " +
                            d +
                            "/mmcblk0p1 rw\n"
                            "35 27 0:40 / /mnt/nas rw - cifs //NAS/Media/ rw,vers=3.1.1,port=8445\n"
                            "36 27 0:41 / /mnt/nfs rw - nfs4 server:/export rw,vers=4.2\n"
                            "37 27 0:42 / /mnt/caf\xe9 rw - ext4 /dev/none rw\n";

  const auto drives = drives_from_mounts(platform::parse_mount_table(table), platform::VolumeProbe(devices.folders()));

  // The order differs from the table's: internal drives first, then network, then external, and by
  // label in byte order within each group. That is why "alpha" comes after "Local Disk":
  // lower-case letters sort behind capitals.
  const std::vector<DriveInfo> expected{
      {"/", "Data (/)", false, "internal", std::nullopt},
      {"/home", "Local Disk (/home)", false, "internal", std::nullopt},
      {"/mnt/caf\uFFFD", "Local Disk (/mnt/caf\uFFFD)", false, "internal", std::nullopt},
      {"/mnt/a", "alpha (/mnt/a)", false, "internal", std::nullopt},
      {"/mnt/nas", "Network Drive (/mnt/nas)", false, "network", "smb://nas:8445/Media"},
      {"/mnt/nfs", "Network Drive (/mnt/nfs)", false, "network", std::nullopt},
      {"/mnt/disc", "Local Disk (/mnt/disc)", true, "external", std::nullopt},
      {"/mnt/sd", "Local Disk (/mnt/sd)", true, "external", std::nullopt},
      {"/media/u/My Stick", "My Stick (/media/u/My Stick)", true, "external", std::nullopt},
  };
  EXPECT_EQ(drives, expected);
  // An absent network target leaves its key out of the JSON instead of writing null.
  EXPECT_EQ(*json::to_json(drives[0]),
            R"j({"path":"/","label":"Data (/)","ejectable":false,"drive_type":"internal"})j");
  EXPECT_EQ(*json::to_json(drives[4]),
            R"j({"path":"/mnt/nas","label":"Network Drive (/mnt/nas)","ejectable":false,"drive_type":"network",)j"
            R"j("network_target":"smb://nas:8445/Media"})j");
}

TEST(DriveList, SmbTargetComesFromTheMountSource) {
  struct Case {
    std::string fs_type;
    std::string source;
    std::string options;
    std::optional<std::string> expected;
  };
  // The host is lowercased while the share keeps its case, and port 445 is dropped as the SMB
  // default while 8445 stays. A source needs two leading slashes or backslashes, a host and a
  // share; the nfs row has all of these and fails on its type alone.
  const Case cases[] = {
      {"cifs", "//nas/Media", "rw", "smb://nas/Media"},
      {"cifs", "//nas/Media/", "rw,port=445", "smb://nas/Media"},
      {"smb3", "//Nas.Local/Media/Photos", "rw,port=8445", "smb://nas.local:8445/Media/Photos"},
      {"cifs", "\\\\nas\\Media", "rw", "smb://nas/Media"},
      {"cifs", "//nas", "rw", std::nullopt},
      {"cifs", "//nas/", "rw", std::nullopt},
      {"cifs", "nas/Media", "rw", std::nullopt},
      {"nfs", "//nas/Media", "rw", std::nullopt},
  };
  for (const auto& c : cases) {
    platform::MountEntry entry;
    entry.fs_type = c.fs_type;
    entry.source = c.source;
    entry.super_options = c.options;
    EXPECT_EQ(smb_mount_target(entry), c.expected) << c.source << " " << c.options;
  }
}

// Ejecting one unmounts it, so each is ejectable.
TEST(DriveList, SharesMountedThroughGioAreEjectableNetworkDrives) {
  testing::TempDir gvfs;
  // Only the two smb-share names that carry both a server and a share may become drives. Commas
  // separate the keys in such a name, so a comma inside a value is written %2C: "a%2Cb" must give
  // the share "a,b".
  for (const char* name :
       {"smb-share:server=NAS,share=media", "smb-share:domain=HOME,port=8445,server=nas,share=a%2Cb,user=al",
        "smb-share:server=nas", "sftp:host=nas", "dav:host=example.com,ssl=true"}) {
    fs::create_directory(gvfs.path() / name);
  }
  const auto at = [&](const char* name) { return (gvfs.path() / name).string(); };
  const std::vector<DriveInfo> expected{
      {at("smb-share:domain=HOME,port=8445,server=nas,share=a%2Cb,user=al"),
       "Network Drive (" + at("smb-share:domain=HOME,port=8445,server=nas,share=a%2Cb,user=al") + ")", true, "network",
       "smb://nas:8445/a,b"},
      {at("smb-share:server=NAS,share=media"), "Network Drive (" + at("smb-share:server=NAS,share=media") + ")", true,
       "network", "smb://nas/media"},
  };
  EXPECT_EQ(gvfs_share_drives(gvfs.path()), expected);
  // A folder that does not exist counts as having no shares.
  EXPECT_TRUE(gvfs_share_drives(gvfs.path() / "missing").empty());
}

TEST(DriveList, ThisMachineListsItsRealMountPoints) {
  auto table = platform::read_mount_table();
  ASSERT_TRUE(table) << table.error();
  const auto drives = list_drives();
  ASSERT_FALSE(drives.empty());
  bool root_listed = false;
  for (const auto& drive : drives) {
    root_listed = root_listed || drive.path == "/";
    EXPECT_TRUE(fs::is_directory(drive.path)) << drive.path;
    EXPECT_TRUE(drive.label.ends_with(" (" + drive.path + ")")) << drive.label;
    // Finds the table row behind each drive by its mount point, so the drive's kind can be checked
    // against the file system type.
    const auto mount = std::find_if(table->begin(), table->end(),
                                    [&](const platform::MountEntry& e) { return e.mount_point == drive.path; });
    if (mount == table->end()) {  // a share mounted through GIO
      EXPECT_TRUE(drive.network_target) << drive.path;
      EXPECT_TRUE(drive.ejectable) << drive.path;
      continue;
    }
    EXPECT_EQ(drive.ejectable, drive.drive_type == "external") << drive.path;
    EXPECT_FALSE(platform::is_pseudo_filesystem(mount->fs_type)) << drive.path;
  }
  EXPECT_TRUE(root_listed);
}

}  // namespace
}  // namespace quorex::network_mount
