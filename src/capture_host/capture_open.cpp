/*
 * Supplies the two halves of an open: a check of the target path against the listed root, and the
 * start of this same executable as a separate process. Neither calls the other, so the caller must
 * run the check before it acts on the payload.
 */
#include "capture_host/capture_open.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "capture_host/capture_destinations.h"
#include "core/io_error.h"

extern char** environ;

namespace quorex::capture_host {

namespace fs = std::filesystem;

namespace {

// posix_spawn's attributes and file actions, destroyed on every path out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // A copy would destroy the same attributes and file actions twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Status start_quorex_detached() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail(io_error_text(error));

  SpawnSetup setup;
  sigset_t defaults;
  sigemptyset(&defaults);
  // The host ignores these; the application must not inherit that.
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  // An empty mask starts the child with no signal blocked, whatever the calling thread blocks.
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  // The two signal sets above take effect only because their flags are named here.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // The browser exchanges messages with the host over the standard streams; a child that kept them
  // could mix its output into the replies.
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);

  const std::string program = exe.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return fail("failed to launch Quorex: " + io_error_text(rc));
  return {};
}

Status check_capture_open_target(const folder_store::FolderStore& store, const OpenPayload& payload) {
  auto root = QX_TRY(find_capture_destination(store, payload.folder_id));
  static constexpr const char* kOutside = "Capture open target is not inside the Workspace Folder";
  const std::string& path = payload.path;
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return fail(kOutside);
  // Compared part by part, so a name such as a..b passes while /w/Notes/../x is refused.
  for (const auto& part : fs::path(path)) {
    if (part == "..") return fail(kOutside);
  }
  std::string prefix = root.root_path;
  // The final slash ends the prefix at a whole folder name: root /w/Notes gives /w/Notes/, which
  // /w/Notes2/a.md does not start with. The size test then refuses /w/Notes/ itself, which names
  // the root and nothing inside it.
  if (!prefix.ends_with('/')) prefix += '/';
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return fail(kOutside);
  return {};
}

}  // namespace quorex::capture_host
