// Mounting, listing and unmounting a loopback SMB share through the channel
// (mount_network_share_cmd, read_directory, disconnect_network_share_cmd) against
// `gio mount`, `ls` and `gio mount -u`; the ratio is ours over theirs. smbd runs on
// 127.0.0.1 with a throwaway configuration and user, and the measuring runs again in this
// program inside a private session bus, where gvfs lives and ends with the bus.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_channel.h"

// Handed to `posix_spawn`, so the variables set with `setenv` below reach the run inside the
// session.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

constexpr int kRounds = 5;

// An unset variable and an empty one both come back as an empty string.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Returns the child's pid, or -1 if it could not start. `args` must not be empty, and its first
// item must be a path, since `posix_spawn` does not search PATH.
pid_t spawn_in_own_group(const std::vector<std::string>& args, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // No group is named, so the default of 0 applies: the child leads a new group whose number is
  // its own pid. That is what lets the caller signal the whole group with `kill(-pid, ...)`.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  // These pointers lead into `args`, which outlives the call; the null after them marks the end of
  // the list.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The error comes back as the return value, and the pid is then unspecified, hence the reset to
  // -1.
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool port_open(int port) {
  // /dev/tcp is a feature of bash and not a real file, so the command names bash instead of
  // relying on the shell `system` uses. The exit status is 0 once something accepts the
  // connection.
  return std::system(("bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "' 2>/dev/null").c_str()) == 0;
}

// Gives the first program that is absent or not executable, or an empty string when all are there.
std::string missing_program() {
  for (const char* program : {"/usr/sbin/smbd", "/usr/bin/smbpasswd", "/usr/sbin/useradd", "/usr/sbin/userdel",
                              "/usr/bin/dbus-run-session", "/usr/bin/gio", "/usr/libexec/gvfsd-smb",
                              "/usr/libexec/gvfsd-fuse", "/usr/bin/fusermount3"}) {
    if (::access(program, X_OK) != 0) return program;
  }
  return "";
}

// Outside the session: the server, the user, and this benchmark again under dbus-run-session.
void run_with_server(benchmark::State& state) {
  if (::geteuid() != 0) return state.SkipWithError("the share's throwaway user can only be made as root");
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return state.SkipWithError("no FUSE (/dev/fuse)");
  if (auto missing = missing_program(); !missing.empty()) return state.SkipWithError((missing + " is missing").c_str());
  // An array and not a pointer to a literal, because `mkdtemp` writes the final name into it.
  char pattern[] = "/tmp/quorex-share-bench-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  // `mkdtemp` makes the folder for its owner alone. Others get the right to pass through it but
  // not to list it, so that the share's user can reach `share` below.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
  for (const char* sub : {"share", "private", "lock", "state", "cache", "run", "log", "runtime", "home"}) {
    fs::create_directories(dir / sub);
  }
  // A runtime folder is expected to be open to its owner only.
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  fs::permissions(dir / "share", fs::perms::all);
  for (int i = 0; i < 200; ++i) std::ofstream(dir / "share" / ("file-" + std::to_string(i) + ".txt")) << i;
  // Between 20000 and 39999, by pid, so that runs side by side seldom meet: pid 45678 gives 25678.
  const int port = 20000 + ::getpid() % 20000;
  const fs::path conf = dir / "smb.conf";
  // The stream is a temporary and closes at the end of the statement, so the configuration is
  // complete before `smbpasswd` and smbd read it.
  std::ofstream(conf) << "[global]\n smb ports = " << port << "\n interfaces = 127.0.0.1\n bind interfaces only = yes\n"
                      << " private dir = " << (dir / "private").string() << "\n lock directory = " << (dir / "lock").string()
                      << "\n state directory = " << (dir / "state").string() << "\n cache directory = "
                      << (dir / "cache").string() << "\n pid directory = " << (dir / "run").string()
                      << "\n ncalrpc dir = " << (dir / "run/ncalrpc").string() << "\n log file = "
                      << (dir / "log/log.%m").string()
                      << "\n load printers = no\n printing = bsd\n printcap name = /dev/null\n disable spoolss = yes\n"
                      << " server role = standalone server\n map to guest = never\n server min protocol = SMB2\n"
                      << "[media]\n path = " << (dir / "share").string() << "\n read only = yes\n";
  const std::string user = "qxbench" + std::to_string(::getpid() % 100000);
  const std::string password = "pw-" + std::to_string(::getpid()) + "-bench";
  // Comes before `smbpasswd`, which needs the system account to exist. The account gets no home,
  // no group of its own and no login shell.
  std::system(("useradd -M -N -s /usr/sbin/nologin " + user).c_str());
  // With `-s` the password is read from standard input, twice, as a prompt would ask for it; `-c`
  // makes it land in this run's private folder and not the system's.
  std::system(("printf '%s\\n%s\\n' " + password + " " + password + " | smbpasswd -c " + conf.string() + " -s -a " +
               user + " >/dev/null")
                  .c_str());
  // smbd signals its whole group when it ends; it gets one of its own.
  const pid_t smbd =
      spawn_in_own_group({"/usr/sbin/smbd", "-s", conf.string(), "-F", "--no-process-group", "--debug-stdout"}, true);
  // Up to 100 tries 100 ms apart, about ten seconds, ending as soon as smbd answers.
  for (int i = 0; i < 100 && !port_open(port); ++i) std::this_thread::sleep_for(100ms);

  ::setenv("QX_SHARE_SESSION", "1", 1);
  ::setenv("QX_SHARE_PORT", std::to_string(port).c_str(), 1);
  ::setenv("QX_SHARE_USER", user.c_str(), 1);
  ::setenv("QX_SHARE_PASSWORD", password.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
  ::setenv("QUOREX_HOME", (dir / "home").c_str(), 1);
  // Starts as a failure, so a session that never ran is reported as one: `waitpid` then leaves the
  // value as it is.
  int status = -1;
  for (auto _ : state) {
    // The link is resolved here because /proc/self/exe means whichever program reads it, and
    // inside the session that would be another one. The filter keeps the inner run to this
    // benchmark, and QX_SHARE_SESSION sends it to the measuring part instead of back here.
    const pid_t session = spawn_in_own_group({"/usr/bin/dbus-run-session", "--", fs::read_symlink("/proc/self/exe").string(),
                                              "--benchmark_filter=BM_ShareMountListUnmount"},
                                             false);
    ::waitpid(session, &status, 0);
  }
  ::unsetenv("QX_SHARE_SESSION");
  if (status != 0) state.SkipWithError("the measuring run in the session bus failed");
  // Detaches a gvfs mount that may be left under `runtime`, so that `remove_all` below does not
  // walk into it.
  std::system(("fusermount3 -u -z " + (dir / "runtime/gvfs").string() + " 2>/dev/null").c_str());
  ::kill(-smbd, SIGTERM);
  ::waitpid(smbd, nullptr, 0);
  // After the wait for smbd, since `userdel` refuses a user who still has processes running.
  std::system(("userdel " + user).c_str());
  // With an error code, `remove_all` reports a leftover there instead of throwing out of the
  // benchmark.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Plays two parts: called plainly it sets up the server and starts itself again; with
// QX_SHARE_SESSION set it measures.
void BM_ShareMountListUnmount(benchmark::State& state) {
  if (env("QX_SHARE_SESSION").empty()) return run_with_server(state);
  const std::string port = env("QX_SHARE_PORT");
  const std::string uri = "smb://127.0.0.1:" + port + "/media";
  quorex::bench::LoopbackChannel channel;
  // Built once and sent again in each round; it does not depend on the round.
  const auto mount = channel.request(
      "mount_network_share_cmd", R"({"req":{"host":"127.0.0.1","share":"media","port":)" + port + R"(,"username":")" +
                                     env("QX_SHARE_USER") + R"(","password":")" + env("QX_SHARE_PASSWORD") + R"("}})");
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      auto mounted = channel.round_trip(mount);
      // With exceptions off, a body that is not JSON becomes a discarded value, for which
      // `contains` is false, so it ends in the same error as a refused mount.
      const auto body = nlohmann::json::parse(mounted.body(), nullptr, false);
      if (mounted.result() != http::status::ok || !body.contains("mount_path")) {
        return state.SkipWithError(("mount failed: " + mounted.body()).c_str());
      }
      const std::string path = body["mount_path"];
      // The path comes from the mount's answer, so the listing and the unmount act on the share
      // just mounted.
      auto listed = channel.round_trip(channel.request("read_directory", R"({"path":")" + path + R"("})"));
      benchmark::DoNotOptimize(listed.body());
      auto unmounted = channel.round_trip(channel.request("disconnect_network_share_cmd", R"({"mountPath":")" + path + R"("})"));
      if (unmounted.result() != http::status::ok) return state.SkipWithError(("unmount failed: " + unmounted.body()).c_str());
      // Added up before the pause, so the 300 ms between the two sides count for neither.
      ours += seconds_since(start);
      std::this_thread::sleep_for(300ms);

      start = std::chrono::steady_clock::now();
      // `gio mount` asks for user, domain and password in that order, and the three printed lines
      // answer it.
      std::system(("printf '%s\\nWORKGROUP\\n%s\\n' " + env("QX_SHARE_USER") + " " + env("QX_SHARE_PASSWORD") +
                   " | gio mount " + uri + " >/dev/null 2>&1")
                      .c_str());
      // The folder under which gvfs shows the share as ordinary files; its name is made from the
      // port, server and share.
      const std::string folder = env("XDG_RUNTIME_DIR") + "/gvfs/smb-share:port=" + port + ",server=127.0.0.1,share=media";
      // The mount may take a moment to appear in the folder, so `ls` is tried until it succeeds.
      // The try that succeeds is also the listing being measured. Ten seconds from the start of
      // the round's gio part, the loop gives up.
      while (std::system(("ls '" + folder + "' >/dev/null 2>&1").c_str()) != 0 && seconds_since(start) < 10) {
        std::this_thread::sleep_for(10ms);
      }
      std::system(("gio mount -u " + uri + " >/dev/null 2>&1").c_str());
      theirs += seconds_since(start);
      std::this_thread::sleep_for(300ms);
    }
  }
  // Summed seconds to mean milliseconds per round: 0.4 s over 5 rounds is 80 ms.
  state.counters["quorex_ms"] = ours / kRounds * 1000;
  state.counters["gio_ls_ms"] = theirs / kRounds * 1000;
  state.counters["ratio_vs_gio_ls"] = theirs > 0 ? ours / theirs : 0;
}
// Real time, because much of the work happens in other processes. One iteration, because the sums
// run on across iterations while the counters divide by `kRounds` alone.
BENCHMARK(BM_ShareMountListUnmount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
