/*
 * Feeds literal mountinfo text to the line and table parsers, so those tests give the same result
 * on any host, and passes a fixed desktop table through user_volumes to check which mounts a user
 * gets to see. The tests of the live table, of volume sizes and of the watcher ask the running
 * kernel instead. The mount test for the watcher forks, because it needs a mount namespace of its
 * own, and its verdict comes back to the parent as an exit code.
 */
#include "platform/mount_table.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quorex::platform {
namespace {

using Strings = std::vector<std::string>;

// Keeps the order of the entries, so a comparison with the result checks both which mounts were
// chosen and their sequence.
std::vector<std::string> mount_points(const std::vector<MountEntry>& entries) {
  std::vector<std::string> points;
  for (const auto& e : entries) points.push_back(e.mount_point);
  return points;
}

TEST(MountLine, ReadsEveryField) {
  // The optional fields run from the seventh field up to the lone "-", so their number varies from
  // line to line; here there are two. The newline at the end must not stick to the last field,
  // since super_options is compared exactly.
  auto entry =
      parse_mount_line("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->mount_id, 36u);
  EXPECT_EQ(entry->parent_id, 35u);
  EXPECT_EQ(entry->device, "98:0");
  EXPECT_EQ(entry->root, "/mnt1");
  EXPECT_EQ(entry->mount_point, "/mnt2");
  EXPECT_EQ(entry->mount_options, "rw,noatime");
  EXPECT_EQ(entry->optional_fields, (Strings{"master:1", "shared:7"}));
  EXPECT_EQ(entry->fs_type, "ext3");
  EXPECT_EQ(entry->source, "/dev/root");
  EXPECT_EQ(entry->super_options, "rw,errors=continue");
}

struct EscapeCase {
  std::string field;
  std::string decoded;
};

class MountLineEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(MountLineEscapes, AreDecodedInRootMountPointAndSource) {
  const auto& c = GetParam();
  // Fields are separated by spaces, so decoding has to come after splitting: "/media/My\040Disk"
  // must pass as one field before its escape becomes a space. Decoding first would shift the
  // fields behind it.
  auto entry = parse_mount_line("40 27 8:17 " + c.field + " " + c.field + " rw - vfat " + c.field + " rw");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->root, c.decoded);
  EXPECT_EQ(entry->mount_point, c.decoded);
  EXPECT_EQ(entry->source, c.decoded);
}

// The doubled backslashes are C++ quoting; the parser sees one, followed by three octal digits.
// Octal 040 is 32, a space, and 134 is 92, the backslash itself. Decoding works byte by byte:
// \303\251 gives 0xC3 0xA9, which together are one UTF-8 letter.
INSTANTIATE_TEST_SUITE_P(Cases, MountLineEscapes,
                         ::testing::Values(EscapeCase{"/media/My\\040Disk", "/media/My Disk"},
                                           EscapeCase{"/a\\011b", "/a\tb"}, EscapeCase{"/a\\012b", "/a\nb"},
                                           EscapeCase{"/back\\134slash", "/back\\slash"},
                                           EscapeCase{"/two\\040\\040spaces", "/two  spaces"},
                                           // Not an escape: kept as it stands.
                                           EscapeCase{"/a\\04", "/a\\04"}, EscapeCase{"/a\\9xy", "/a\\9xy"},
                                           EscapeCase{"/a\\", "/a\\"}, EscapeCase{"/caf\\303\\251", "/caf\xc3\xa9"}));

TEST(MountLine, MalformedLinesSayWhy) {
  struct Case {
    std::string line;
    std::string error;
  };
  // Each line breaks a single rule, so the message can be traced to one check. The first has five
  // fields, "-1" shows that a sign is refused in an id, and "980" lacks the colon between major
  // and minor number.
  for (const auto& c : std::vector<Case>{
           {"36 35 98:0 /mnt1 /mnt2", "malformed mount line: fewer than six fields"},
           {"36 35 98:0 /mnt1 /mnt2 rw master:1 ext3 /dev/root rw", "malformed mount line: no \"-\" separator"},
           {"36 35 98:0 /mnt1 /mnt2 rw - ext3", "malformed mount line: no file system type and source"},
           {"x 35 98:0 / /mnt rw - ext3 /dev/root rw", "malformed mount line: invalid mount id"},
           {"36 -1 98:0 / /mnt rw - ext3 /dev/root rw", "malformed mount line: invalid parent id"},
           {"36 35 980 / /mnt rw - ext3 /dev/root rw", "malformed mount line: invalid device"},
       }) {
    auto entry = parse_mount_line(c.line);
    ASSERT_FALSE(entry) << c.line;
    EXPECT_EQ(entry.error(), c.error) << c.line;
  }
}

TEST(MountLine, SuperOptionsMayBeMissing) {
  // Type and source after the "-" are required, as the "- ext3" case above shows, but a third
  // field is not: its absence gives an empty string, not an error.
  auto entry = parse_mount_line("36 35 0:5 / /x rw - none none");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->source, "none");
  EXPECT_EQ(entry->super_options, "");
}

TEST(MountTable, KeepsWellFormedLinesInOrder) {
  // A line that parse_mount_line would reject is dropped without failing the table, so five input
  // lines give three entries. The last line has no newline and still counts.
  auto entries = parse_mount_table(
      "21 27 0:20 / /proc rw - proc proc rw\n"
      "\n"
      "garbage line\n"
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "28 27 8:1 / /boot rw - ext4 /dev/sda1 rw");
  EXPECT_EQ(mount_points(entries), (Strings{"/proc", "/", "/boot"}));
}

TEST(MountTable, ReadsThisProcessTable) {
  auto table = read_mount_table();
  ASSERT_TRUE(table) << table.error();
  EXPECT_FALSE(table->empty());
  // What else is mounted differs between hosts, so the root mount is the one entry looked for.
  EXPECT_TRUE(std::any_of(table->begin(), table->end(), [](const MountEntry& e) { return e.mount_point == "/"; }));
}

// A desktop's table: btrfs subvolumes on one device, a bind mount of a folder, a second mount
// of a whole device, kernel file systems, snaps and a USB stick whose label has a space.
constexpr const char* kDesktopTable =
    "22 1 0:21 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
    "23 22 0:22 / /proc rw shared:12 - proc proc rw\n"
    "24 22 0:23 / /sys rw shared:2 - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw shared:8 - devtmpfs udev rw\n"
    "26 25 0:24 / /dev/shm rw shared:9 - tmpfs tmpfs rw\n"
    "27 24 0:25 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n"
    "28 22 0:26 / /run rw shared:5 - tmpfs tmpfs rw\n"
    "29 22 0:21 /@home /home rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "30 22 259:1 / /boot/efi rw shared:31 - vfat /dev/nvme0n1p1 rw\n"
    "31 22 7:3 / /snap/core22/1122 ro shared:40 - squashfs /dev/loop3 ro\n"
    "32 22 0:21 /@home/ada/share /srv/share rw shared:30 - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "33 28 0:45 / /run/user/1000 rw shared:50 - tmpfs tmpfs rw\n"
    "34 28 8:17 / /run/media/ada/USB\\040STICK rw,nosuid shared:60 - vfat /dev/sdb1 rw\n"
    "35 22 259:1 / /mnt/efi-again rw shared:31 - vfat /dev/nvme0n1p1 rw\n"
    "36 22 0:50 / /tmp rw shared:70 - tmpfs tmpfs rw\n"
    "37 22 0:60 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
    "38 22 0:61 / /mnt/nas rw - cifs //nas/media rw\n";

TEST(UserVolumes, LeaveOutPseudoFileSystemsPlumbingAndBindMounts) {
  // Device 0:21 appears three times: the subvolumes /@ and /@home stay, while the folder
  // /@home/ada/share mounted at /srv/share goes. Device 259:1 is mounted whole twice and the first
  // mount, /boot/efi, wins. A major number of 0 does not mark a pseudo file system, since btrfs
  // and the network share have it too.
  EXPECT_EQ(mount_points(user_volumes(parse_mount_table(kDesktopTable))),
            (Strings{"/", "/home", "/boot/efi", "/run/media/ada/USB STICK", "/mnt/nas"}));
}

TEST(UserVolumes, PseudoFileSystemsByType) {
  for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "autofs", "nsfs"}) {
    EXPECT_TRUE(is_pseudo_filesystem(type)) << type;
  }
  // Overlay counts as a real file system here, so the Docker mount in the desktop table has to be
  // left out by some other rule than its type.
  for (const char* type : {"ext4", "btrfs", "xfs", "vfat", "exfat", "ntfs3", "cifs", "nfs4", "overlay", "fuse.sshfs"}) {
    EXPECT_FALSE(is_pseudo_filesystem(type)) << type;
  }
}

TEST(VolumeSpace, ReportsSizesOrTheReason) {
  testing::TempDir dir;
  auto space = volume_space(dir.path());
  ASSERT_TRUE(space) << space.error();
  EXPECT_GT(space->total_bytes, 0u);
  // Free space can include blocks reserved for the superuser, so what is available to others may
  // be smaller than it but not larger.
  EXPECT_LE(space->free_bytes, space->total_bytes);
  EXPECT_LE(space->available_bytes, space->free_bytes);

  auto missing = volume_space(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to read volume size of " + (dir.path() / "missing").string() +
                                 ": No such file or directory (os error 2)");
}

TEST(MountTableWatcher, StopsAndJoinsWithoutAChange) {
  int calls = 0;
  auto watcher = MountTableWatcher::start([&](const auto&, const auto&) { ++calls; });
  ASSERT_TRUE(watcher) << watcher.error();
  // Once reset() returns, the callback may not run again: calls is a plain int, read on the next
  // line without a lock.
  watcher->reset();
  EXPECT_EQ(calls, 0);
}

// Child side of the namespace test; the exit code tells the parent what happened.
int watch_a_mount_in_own_namespace(const std::string& target) {
  // A new mount namespace needs a privilege that ordinary users lack. The fallback creates a user
  // namespace along with it, inside which the process holds that privilege. Where this is refused
  // too, 77 tells the parent to skip.
  if (::unshare(CLONE_NEWNS) != 0) {
    // Both ids are read before the second unshare, because inside a user namespace without a
    // mapping the kernel reports a placeholder id instead.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // Each temporary stream closes at the end of its statement, so its text has reached the kernel
    // before the next begins. For user 1000 the map reads "0 1000 1": one id, 0 inside, 1000
    // outside.
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // A copied namespace can still share mount events with the one it came from. Making the whole
  // tree private keeps the test mount from showing up on the host.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;

  // The callback refers to seen and reported, so both are declared before the watcher and are
  // destroyed after it, on the early returns as well.
  std::promise<std::pair<bool, bool>> seen;
  auto done = seen.get_future();
  bool reported = false;
  auto watcher =
      MountTableWatcher::start([&](const std::vector<MountEntry>& before, const std::vector<MountEntry>& after) {
        auto has = [&](const std::vector<MountEntry>& table) {
          return std::any_of(table.begin(), table.end(), [&](const MountEntry& e) { return e.mount_point == target; });
        };
        // The callback can run more than once, and a second set_value would throw, so the first
        // report that contains the target is the one that counts.
        if (!reported && has(after)) {
          reported = true;
          seen.set_value({has(before), has(after)});
        }
      });
  if (!watcher) return 2;
  // The mount comes after the watcher has started; otherwise its first table could already hold
  // the target and no change would be seen.
  if (::mount("quorex-test", target.c_str(), "tmpfs", 0, nullptr) != 0) return 77;
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return 3;
  auto [before, after] = done.get();
  watcher->reset();
  ::umount(target.c_str());
  // The pair (false, true) gives 0. If the earlier table held the target already, the pair is
  // (true, true) and the result is 4.
  return !before && after ? 0 : 4;
}

TEST(MountTableWatcher, ReportsAMountWithTheTableBeforeAndAfter) {
  testing::TempDir dir;
  const std::string target = (dir.path() / "mnt").string();
  std::filesystem::create_directory(target);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors and exit handlers, so the child neither runs the cleanup of the copied
  // dir nor reports test results a second time.
  if (child == 0) ::_exit(watch_a_mount_in_own_namespace(target));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this is checked before WEXITSTATUS is used.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no watcher, 3: no report, 4: wrong tables";
}

}  // namespace
}  // namespace quorex::platform
