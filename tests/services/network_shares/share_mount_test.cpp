// Real mounts: smbd and sshd run as this test's own processes on 127.0.0.1 with throwaway
// configurations, and each test's checks run in a child of this binary inside a private
// session bus, where gvfs starts and ends with the bus.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/drive_commands.h"
#include "commands/network_share_commands.h"
#include "platform/network_shares.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

// Handed to posix_spawn, so a child sees the variables that run_in_session sets just before
// starting it.
extern char** environ;

namespace quorex::network_shares {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Tells the two halves of each test apart. run_in_session sets the variable for the child, so the
// outer process prepares the servers and the child does the checking.
bool in_session() { return std::getenv("QX_SHARE_SESSION") != nullptr; }
// An unset variable reads as empty text; a std::string must not be built from a null pointer.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A file that cannot be opened reads as empty, which lets the known_hosts check compare a missing
// file before and after.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binding with sin_port left at 0 makes the kernel choose a free port, and getsockname reads it
// back. The socket is closed again so that the server can bind the number itself.
std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Tries up to 100 times with 100 ms between attempts, so a server has about ten seconds to start
// listening. Every attempt uses a new socket, since one whose connect has failed cannot portably
// be used again.
bool wait_for_port(std::uint16_t port) {
  for (int i = 0; i < 100; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (open) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// A child process with its output in `log`, ended when destroyed.
class Child {
 public:
  // The first argument must be a full path, because posix_spawn does not search PATH.
  Child(const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: descriptor 1 must already be the log when 2 is
    // made a copy of it, or errors would go to the parent's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A group of its own: a server that signals its whole group on exit reaches only itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The pointers refer to the strings in args, which outlive the spawn call. The const_cast only
    // satisfies the signature, and the closing null marks the end of the list.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // On failure the pid stays negative, so started() is false, wait() returns -1 and stop() does
    // nothing.
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { stop(); }
  // Two copies would each signal and reap the same process.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit code, waiting at most `limit`; -1 when it had to be killed.
  int wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0) {
      // With WNOHANG the call returns 0 while the child runs, so the loop can watch the deadline.
      // Once the child is reaped its pid may go to another process, so pid_ is cleared at once and
      // a later stop() signals nothing.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // Death by a signal is reported as a shell does it: SIGKILL, number 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(50ms);
    }
    stop();
    return -1;
  }
  void stop() {
    // Makes repeated calls harmless. It also keeps -1 away from kill(), where it would address
    // every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Allows about five seconds, 50 polls of 100 ms, for an orderly exit. If the child is reaped
    // in this loop, the next waitpid returns -1 rather than 0, so no SIGKILL follows.
    for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Returns the first program that is absent or not executable, or empty text when all are there;
// callers use the result as the reason for skipping.
std::string missing_program(const std::vector<std::string>& programs) {
  for (const auto& program : programs) {
    if (::access(program.c_str(), X_OK) != 0) return program;
  }
  return "";
}

const std::vector<std::string> kSessionPrograms{"/usr/bin/dbus-run-session", "/usr/libexec/gvfsd",
                                                "/usr/libexec/gvfsd-fuse", "/usr/bin/fusermount3"};

// Outside the session: servers up, then this test again in a child inside a private bus.
class ShareMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child inherits the prepared environment and leaves env_ empty, so its TearDown does not
    // touch the servers or the user, which belong to the outer process.
    if (in_session()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "the share's throwaway user can only be made as root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE (/dev/fuse): gvfs cannot show shares as folders";
    if (auto missing = missing_program(kSessionPrograms); !missing.empty()) GTEST_SKIP() << missing << " is missing";
    // Created only after every requirement is met, so an empty env_ tells TearDown that there is
    // nothing to undo.
    env_.emplace();
    fs::create_directories(env_->root() / "runtime");
    // The XDG convention asks for a runtime folder that only its owner can enter.
    fs::permissions(env_->root() / "runtime", fs::perms::owner_all);
  }

  void TearDown() override {
    if (in_session() || !env_) return;
    // gvfs goes with the bus; an unmount left behind by a crash is undone here.
    std::system(("fusermount3 -u -z " + (env_->root() / "runtime/gvfs").string() + " 2>/dev/null").c_str());
    // The servers have to end before the user is deleted, because userdel refuses while a process
    // of that user is running. The loop below retries for about four seconds to cover processes
    // that are slow to go; with no user made, as in the sshd test, it does not run.
    servers_.clear();
    for (int i = 0; i < 20 && !user_.empty(); ++i) {
      if (std::system(("userdel " + user_ + " 2>/dev/null").c_str()) == 0) break;
      std::this_thread::sleep_for(200ms);
    }
  }

  // smbd serving share "media" (a.txt inside) to a throwaway user.
  void start_smbd() {
    if (auto missing = missing_program({"/usr/sbin/smbd", "/usr/bin/smbpasswd", "/usr/sbin/useradd",
                                        "/usr/sbin/userdel", "/usr/libexec/gvfsd-smb"});
        !missing.empty()) {
      GTEST_SKIP() << missing << " is missing";
    }
    const fs::path dir = env_->root() / "smb";
    // The share's user must reach the share's folder through the test's own.
    fs::permissions(env_->root(), fs::perms::owner_all | fs::perms::others_exec);
    for (const char* sub : {"share", "private", "lock", "state", "cache", "run", "log"}) fs::create_directories(dir / sub);
    // smbd opens files as the throwaway user, not as root, so the folder and the file in it must
    // be open to others.
    fs::permissions(dir / "share", fs::perms::all);
    std::ofstream(dir / "share/a.txt") << "hello";
    fs::permissions(dir / "share/a.txt", fs::perms::all);
    port_ = free_port();
    // Every state folder is moved below the test's own directory, so the server neither reads nor
    // changes a Samba setup on the machine. "map to guest = never" matters to the wrong-password
    // test: a failed login has to be an error, not a guest session.
    std::ofstream(dir / "smb.conf") << "[global]\n  smb ports = " << port_
                                    << "\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                                    << "  private dir = " << (dir / "private").string() << "\n  lock directory = "
                                    << (dir / "lock").string() << "\n  state directory = " << (dir / "state").string()
                                    << "\n  cache directory = " << (dir / "cache").string()
                                    << "\n  pid directory = " << (dir / "run").string()
                                    << "\n  ncalrpc dir = " << (dir / "run/ncalrpc").string()
                                    << "\n  log file = " << (dir / "log/log.%m").string()
                                    << "\n  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n"
                                    << "  disable spoolss = yes\n  server role = standalone server\n"
                                    << "  map to guest = never\n  server min protocol = SMB2\n"
                                    << "[media]\n  path = " << (dir / "share").string() << "\n  read only = no\n";
    // The pid keeps tests that run side by side from sharing a user. The modulo limits it to five
    // digits: pid 1234567 gives qxshare34567.
    user_ = "qxshare" + std::to_string(::getpid() % 100000);
    password_ = "pw-" + std::to_string(::getpid()) + "-ok";
    // Tests running side by side may hold the password file's lock for a moment.
    int added = -1;
    for (int i = 0; i < 20 && added != 0; ++i) {
      if (i > 0) std::this_thread::sleep_for(200ms);
      added = std::system(("useradd -M -N -s /usr/sbin/nologin " + user_ + " 2>/dev/null").c_str());
    }
    // A failed assertion, like a skip, leaves only this function. The calling test has to check
    // for both before it goes on.
    ASSERT_EQ(added, 0);
    // With -s smbpasswd reads the new password from its input, twice, hence the two lines. The
    // password goes into the command unquoted, which works because it consists of letters, digits
    // and hyphens. -c names the test's configuration, so the account lands in its private folder.
    ASSERT_EQ(std::system(("printf '%s\\n%s\\n' " + password_ + " " + password_ + " | smbpasswd -c " +
                           (dir / "smb.conf").string() + " -s -a " + user_ + " >/dev/null")
                              .c_str()),
              0);
    // -F keeps smbd in the foreground, so the pid held by Child is the server's own and stop()
    // reaches it.
    servers_.push_back(std::make_unique<Child>(
        std::vector<std::string>{"/usr/sbin/smbd", "-s", (dir / "smb.conf").string(), "-F", "--no-process-group",
                                 "--debug-stdout", "-d1"},
        dir / "smbd.out"));
    ASSERT_TRUE(wait_for_port(port_)) << read_file(dir / "smbd.out");
  }

  // sshd with a fresh host key, run as nobody so it needs no privilege-separation folder.
  void start_sshd() {
    if (auto missing = missing_program({"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen", "/usr/bin/setpriv",
                                        "/usr/libexec/gvfsd-sftp"});
        !missing.empty()) {
      GTEST_SKIP() << missing << " is missing";
    }
    const fs::path dir = env_->root() / "ssh";
    fs::create_directories(dir);
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + (dir / "host_key").string()).c_str()), 0);
    port_ = free_port();
    std::ofstream(dir / "sshd_config") << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey "
                                       << (dir / "host_key").string() << "\nPidFile none\nUsePAM no\n";
    // Must come after the key and the configuration are written: sshd runs as nobody and could not
    // read a host key that belongs to root with owner-only access.
    ASSERT_EQ(std::system(("chown -R nobody " + dir.string()).c_str()), 0);
    fs::permissions(env_->root(), fs::perms::owner_all | fs::perms::others_exec);
    // setpriv replaces itself with sshd, and -D stops sshd from detaching, so Child keeps the
    // right pid. -e sends the server's messages to the log that is shown when the port does not
    // open.
    servers_.push_back(std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                 "/usr/sbin/sshd", "-D", "-e", "-f", (dir / "sshd_config").string()},
        env_->root() / "sshd.out"));
    ASSERT_TRUE(wait_for_port(port_)) << read_file(env_->root() / "sshd.out");
  }

  // This test again, inside `dbus-run-session`, with the servers' facts in its environment.
  void run_in_session() {
    // Names the running test, so the filter below makes the child run this test alone.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ::setenv("QX_SHARE_SESSION", "1", 1);
    ::setenv("QX_SHARE_PORT", std::to_string(port_).c_str(), 1);
    ::setenv("QX_SHARE_USER", user_.c_str(), 1);
    ::setenv("QX_SHARE_PASSWORD", password_.c_str(), 1);
    const fs::path log = env_->root() / "session.out";
    // The link is resolved here because /proc/self/exe, if passed on as it is, would mean
    // dbus-run-session itself by the time that program opened it.
    Child session({"/usr/bin/dbus-run-session", "--", fs::read_symlink("/proc/self/exe").string(),
                   std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                  log);
    // A session that hangs is stopped after two minutes and yields -1, which fails the check below
    // and prints the child's log.
    const int code = session.wait(120s);
    ::unsetenv("QX_SHARE_SESSION");
    EXPECT_EQ(code, 0) << read_file(log);
  }

  // Declared before the servers, so it is destroyed after them and their folders last as long as
  // they do.
  std::optional<testing::HomeEnv> env_;
  std::vector<std::unique_ptr<Child>> servers_;
  std::uint16_t port_ = 0;
  std::string user_;
  std::string password_;
};

// Works only in the child: without QX_SHARE_PORT the conversion to a number throws.
MountNetworkShareRequest session_request(std::string password) {
  MountNetworkShareRequest req;
  req.host = "127.0.0.1";
  req.share = "media";
  req.port = static_cast<std::uint16_t>(std::stoi(env("QX_SHARE_PORT")));
  req.username = env("QX_SHARE_USER");
  req.password = std::move(password);
  return req;
}

// The port comes from free_port() and is not SMB's default, so it stays visible in the URL.
std::string session_url() { return "smb://127.0.0.1:" + env("QX_SHARE_PORT") + "/media"; }

// Keeps the drives whose target is this test's share; a drive without a target compares unequal
// and drops out.
std::vector<network_mount::DriveInfo> share_drives() {
  std::vector<network_mount::DriveInfo> found;
  const auto drives = commands::get_drives_cmd().value();
  for (const auto& drive : drives) {
    if (drive.network_target == session_url()) found.push_back(drive);
  }
  return found;
}

// Looks for the file in the share, since the bare mount folder might remain. The error_code
// overload keeps a dying mount from throwing, and an error counts as gone. Waits about five
// seconds at most.
bool wait_until_gone(const fs::path& path) {
  for (int i = 0; i < 50; ++i) {
    std::error_code error;
    if (!fs::exists(path / "a.txt", error)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST_F(ShareMounts, MountReuseDriveListAndDisconnect) {
  if (!in_session()) {
    start_smbd();
    // The helper may have skipped or failed, which does not end this function, so both are checked
    // before the child is started.
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    return;
  }
  auto mounted = commands::mount_network_share_cmd(session_request(env("QX_SHARE_PASSWORD")));
  ASSERT_TRUE(mounted) << mounted.error();
  EXPECT_EQ(mounted->network_target, session_url());
  EXPECT_TRUE(mounted->mount_path.starts_with(env("XDG_RUNTIME_DIR") + "/gvfs/")) << mounted->mount_path;
  EXPECT_EQ(read_file(fs::path(mounted->mount_path) / "a.txt"), "hello");

  // The same share by its address: the mount already there, no password needed.
  MountNetworkShareRequest again;
  // The port is now part of the address, and neither user nor password is set. Getting the same
  // result as before shows that the existing mount was found.
  again.host = "smb://127.0.0.1:" + env("QX_SHARE_PORT") + "/media/";
  auto reused = commands::mount_network_share_cmd(again);
  ASSERT_TRUE(reused) << reused.error();
  EXPECT_EQ(*reused, *mounted);

  const auto drives = share_drives();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].path, mounted->mount_path);
  EXPECT_EQ(drives[0].drive_type, "network");

  // The trailing slash is deliberate: the path must match the mount without it.
  auto disconnected = commands::disconnect_network_share_cmd(mounted->mount_path + "/");
  ASSERT_TRUE(disconnected) << disconnected.error();
  EXPECT_TRUE(wait_until_gone(mounted->mount_path));
  EXPECT_TRUE(share_drives().empty());
  auto twice = commands::disconnect_network_share_cmd(mounted->mount_path);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "Not a mounted network share '" + mounted->mount_path + "'");
}

TEST_F(ShareMounts, WrongPasswordMountsNothing) {
  if (!in_session()) {
    start_smbd();
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    return;
  }
  auto mounted = commands::mount_network_share_cmd(session_request("not-the-password"));
  ASSERT_FALSE(mounted);
  // The message names the share by its URL, and the next check makes sure that the password does
  // not appear in it.
  EXPECT_TRUE(mounted.error().starts_with("Mount failed for '" + session_url() + "': ")) << mounted.error();
  EXPECT_EQ(mounted.error().find("not-the-password"), std::string::npos);
  EXPECT_TRUE(share_drives().empty());
  EXPECT_TRUE(platform::system_network_shares().mounts().empty());
}

// Without the FUSE bridge a share has no folder to open: the mount is undone and says why.
TEST_F(ShareMounts, WithoutFuseBridgeNothingStaysMounted) {
  if (!in_session()) {
    start_smbd();
    ::setenv("GVFS_DISABLE_FUSE", "1", 1);
    // The variable has to be in place before the session starts, because the gvfs processes
    // inherit it through the private bus. It is removed afterwards so that it does not affect
    // later tests in this process.
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    ::unsetenv("GVFS_DISABLE_FUSE");
    return;
  }
  auto mounted = commands::mount_network_share_cmd(session_request(env("QX_SHARE_PASSWORD")));
  ASSERT_FALSE(mounted);
  EXPECT_EQ(mounted.error(), "Network share has no local folder (gvfs-fuse is not running)");
  // The undone mount may take a moment to leave the list, so it is polled for up to about five
  // seconds before the final check.
  for (int i = 0; i < 50 && !platform::system_network_shares().mounts().empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(platform::system_network_shares().mounts().empty());
}

// The share stays mounted while a file on it is open, and goes once it is closed.
TEST_F(ShareMounts, DisconnectLeavesABusyShareMounted) {
  if (!in_session()) {
    start_smbd();
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    return;
  }
  auto mounted = commands::mount_network_share_cmd(session_request(env("QX_SHARE_PASSWORD")));
  ASSERT_TRUE(mounted) << mounted.error();
  {
    // The block limits how long the file is open: the stream closes at its end, and only then can
    // the second disconnect succeed.
    std::ifstream open_file(fs::path(mounted->mount_path) / "a.txt");
    ASSERT_TRUE(open_file.is_open());
    auto busy = commands::disconnect_network_share_cmd(mounted->mount_path);
    ASSERT_FALSE(busy);
    EXPECT_TRUE(busy.error().starts_with("Unmount failed for '" + mounted->mount_path + "': ")) << busy.error();
    EXPECT_EQ(share_drives().size(), 1u);
  }
  auto disconnected = commands::disconnect_network_share_cmd(mounted->mount_path);
  EXPECT_TRUE(disconnected) << disconnected.error();
}

// A network share cannot be ejected: it is unmounted, unless a file on it is open.
TEST_F(ShareMounts, EjectUnmountsAShareThatCannotBeEjected) {
  if (!in_session()) {
    start_smbd();
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    return;
  }
  auto mounted = commands::mount_network_share_cmd(session_request(env("QX_SHARE_PASSWORD")));
  ASSERT_TRUE(mounted) << mounted.error();
  {
    std::ifstream open_file(fs::path(mounted->mount_path) / "a.txt");
    ASSERT_TRUE(open_file.is_open());
    auto busy = commands::eject_volume_cmd(mounted->mount_path);
    ASSERT_FALSE(busy);
    // Eject words its refusal differently from disconnect, with a fixed reason instead of the
    // system's message.
    EXPECT_EQ(busy.error(), "Eject failed for '" + mounted->mount_path + "': files on it are open");
    EXPECT_EQ(share_drives().size(), 1u);
  }
  // With the file closed the same call succeeds, again with a trailing slash on the path.
  auto ejected = commands::eject_volume_cmd(mounted->mount_path + "/");
  ASSERT_TRUE(ejected) << ejected.error();
  EXPECT_TRUE(wait_until_gone(mounted->mount_path));
  EXPECT_TRUE(share_drives().empty());
  auto twice = commands::eject_volume_cmd(mounted->mount_path);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "Not a mounted volume '" + mounted->mount_path + "'");
}

// An SSH server that refuses the login: the second password request is refused, so the
// mount ends instead of asking forever, and no host key is recorded as known. (gvfs skips
// host-key checks for loopback servers, so the host-key question itself cannot be reached
// here; questions are refused the same way.)
TEST_F(ShareMounts, RefusedSshLoginEndsAfterOneAnswer) {
  if (!in_session()) {
    start_sshd();
    if (!IsSkipped() && !HasFatalFailure()) run_in_session();
    return;
  }
  const fs::path known_hosts = fs::path(env("HOME")) / ".ssh/known_hosts";
  const std::string before = read_file(known_hosts);
  // The share is empty, so the URI ends in a bare "/" after the port, as the expected message
  // below shows.
  platform::ShareLocation location{"sftp", "127.0.0.1",
                                   static_cast<std::uint16_t>(std::stoi(env("QX_SHARE_PORT"))), ""};
  auto mounted = platform::system_network_shares().mount(location, {"nobody", "x"});
  ASSERT_FALSE(mounted) << *mounted;
  EXPECT_TRUE(mounted.error().starts_with("Mount failed for 'sftp://127.0.0.1:" + env("QX_SHARE_PORT") + "/': "))
      << mounted.error();
  EXPECT_TRUE(platform::system_network_shares().mounts().empty());
  // Compares the whole content, so even one added host key would show; a file missing both times
  // compares as empty text.
  EXPECT_EQ(read_file(known_hosts), before);
}

}  // namespace
}  // namespace quorex::network_shares
