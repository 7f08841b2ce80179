/*
 * Checks how two snapshots of the mount table are turned into one reason for a drive change, or
 * into none. Each case holds a before and an after text in the format of Linux's
 * /proc/self/mountinfo; the one test body parses both and hands them to the classifier. Several
 * cases build the after text by adding lines to a common base, so that the added lines decide the
 * result.
 */
#include "services/volumes/volume_changes.h"

#include <gtest/gtest.h>

namespace quorex::volumes {
namespace {

// The third field is the device number, the fourth the root inside the file system and the fifth
// the mount point; type and source follow the lone dash.
constexpr const char* kBase =
    "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
    "21 27 0:20 / /proc rw - proc proc rw\n"
    "28 27 8:1 / /home rw - ext4 /dev/sda1 rw\n";

// The sequence \040 is the table's octal escape for a space, so the last folder reads USB STICK.
constexpr const char* kUsb = "40 27 8:17 / /run/media/ada/USB\\040STICK rw - vfat /dev/sdb1 rw\n";

struct ChangeCase {
  std::string name;
  std::string before;
  std::string after;
  std::optional<DriveChangeReason> reason;
};

class VolumeChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VolumeChange, Reason) {
  const auto& c = GetParam();
  EXPECT_EQ(classify_volume_change(platform::parse_mount_table(c.before), platform::parse_mount_table(c.after)),
            c.reason);
}

const std::string base = kBase;

// An arrival and a removal in one comparison give Changed, as does a new device number, 8:17 to
// 8:33, at an unchanged mount point. A bind mount shows by its root, /ada/share instead of /, and
// gives no reason, like the tmpfs mounts and the shared: tags.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeChange,
    ::testing::Values(ChangeCase{"StickPlugged", base, base + kUsb, DriveChangeReason::Mounted},
                      ChangeCase{"StickRemoved", base + kUsb, base, DriveChangeReason::Unmounted},
                      ChangeCase{"RemountedReadOnly", base,
                                 "27 1 254:0 / / ro - ext4 /dev/vda ro\n"
                                 "21 27 0:20 / /proc rw - proc proc rw\n"
                                 "28 27 8:1 / /home rw - ext4 /dev/sda1 rw\n",
                                 DriveChangeReason::Changed},
                      ChangeCase{"OtherDeviceAtTheSamePoint", base + kUsb,
                                 base + "41 27 8:33 / /run/media/ada/USB\\040STICK rw - vfat /dev/sdc1 rw\n",
                                 DriveChangeReason::Changed},
                      ChangeCase{"OneInOneOut", base + kUsb, base + "42 27 0:61 / /mnt/nas rw - cifs //nas/media rw\n",
                                 DriveChangeReason::Changed},
                      ChangeCase{"PseudoFileSystemOnly", base,
                                 base + "50 27 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                        "51 27 0:46 / /mnt/scratch rw - tmpfs tmpfs rw\n",
                                 std::nullopt},
                      ChangeCase{"BindMountOfAFolder", base,
                                 base + "52 27 8:1 /ada/share /srv/share rw - ext4 /dev/sda1 rw\n", std::nullopt},
                      ChangeCase{"PropagationTagsOnly", base,
                                 "27 1 254:0 / / rw shared:1 - ext4 /dev/vda rw\n"
                                 "21 27 0:20 / /proc rw - proc proc rw\n"
                                 "28 27 8:1 / /home rw shared:2 - ext4 /dev/sda1 rw\n",
                                 std::nullopt},
                      ChangeCase{"Nothing", base, base, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorex::volumes
