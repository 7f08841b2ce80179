#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/write_all.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::testing {

// Sets the last-write time of `path` itself (not of a link's target).
inline void set_modified(const std::filesystem::path& path, std::int64_t seconds, long nanoseconds = 0) {
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Runs `work` in a child process as an unprivileged user (as root, "nobody"), so access
// checks apply, and returns the text it produced.
inline std::string run_unprivileged(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string out = work();
    (void)write_all(fds[1], out);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return out;
}

// Whether the unprivileged user of run_unprivileged can reach `folder` at all (a private
// temporary root would hide it).
inline bool unprivileged_can_enter(const std::filesystem::path& folder) {
  return run_unprivileged([&] { return std::string(::access(folder.c_str(), X_OK) == 0 ? "yes" : "no"); }) == "yes";
}

// A temporary folder that an unprivileged user may enter.
class OpenTempDir : public TempDir {
 public:
  OpenTempDir() { ::chmod(path().c_str(), 0755); }
};

}  // namespace quorex::testing
