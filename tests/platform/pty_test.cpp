/*
 * Starts real programs on pseudo-terminals. One test opens terminals in a loop while another
 * thread launches programs that list their own descriptors; the other reads what a shell prints
 * about the terminal it runs on.
 */
#include "platform/pty.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/run_program.h"

namespace quorex::platform {
namespace {

using namespace std::chrono_literals;

// The arguments begin with the program's own name, unlike those given to run_program, which leave
// it out.
PtyLaunch true_program() {
  PtyLaunch launch;
  launch.program = "/bin/true";
  launch.arguments = {"true"};
  launch.cwd = "/";
  launch.size = {80, 24};
  return launch;
}

// Another thread's program, started while terminals are being opened, lists its descriptors:
// neither end of any terminal may be among them.
TEST(Pty, ProgramsStartedMeanwhileHoldNeitherEnd) {
  std::atomic<bool> stop = false;
  std::string leaked;
  std::thread lister([&] {
    while (!stop && leaked.empty()) {
      auto run = run_program("/bin/sh", {"-c", "ls -l /proc/$$/fd"}, 10s);
      if (!run) continue;
      if (run->out.find("/dev/pts/") != std::string::npos || run->out.find("ptmx") != std::string::npos) {
        leaked = run->out;
      }
    }
  });
  const auto until = std::chrono::steady_clock::now() + 2s;
  // Ends after 400 terminals or two seconds, whichever comes first, or as soon as a leak is found.
  for (int i = 0; i < 400 && std::chrono::steady_clock::now() < until && leaked.empty(); ++i) {
    auto pty = Pty::start(true_program());
    ASSERT_TRUE(pty) << pty.error().text;
    pty->wait_exit();
  }
  stop = true;
  lister.join();
  EXPECT_EQ(leaked, "");
}

TEST(Pty, TheChildRunsOnTheTerminalWithItsSize) {
  PtyLaunch launch;
  launch.program = "/bin/sh";
  launch.arguments = {"sh", "-c", "tty; stty size"};
  launch.cwd = "/";
  launch.size = {91, 17};
  auto pty = Pty::start(launch);
  ASSERT_TRUE(pty) << pty.error().text;
  std::string output;
  while (pty->read(output, 4096) == Pty::ReadStatus::Data) {
  }
  EXPECT_EQ(pty->wait_exit(), 0);
  EXPECT_NE(output.find("/dev/pts/"), std::string::npos) << output;
  // The launch size is columns, then rows, while stty prints rows first, so {91, 17} must read "17
  // 91".
  EXPECT_NE(output.find("17 91"), std::string::npos) << output;
}

}  // namespace
}  // namespace quorex::platform
