#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace quorex::testing {

// Runs `work` in a child process and kills it (SIGKILL) as soon as it holds a file open
// below `folder`, as a crash would strike mid-write. Answers whether the kill caught it so;
// false when the child ended first.
inline bool kill_while_writing_below(const std::filesystem::path& folder, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  const std::string below = folder.string() + "/";
  const std::filesystem::path fds = "/proc/" + std::to_string(child) + "/fd";
  while (true) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code unreadable;
      const std::string link = std::filesystem::read_symlink(entry.path(), unreadable).string();
      if (unreadable || !link.starts_with(below)) continue;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return true;
    }
  }
}

}  // namespace quorex::testing
