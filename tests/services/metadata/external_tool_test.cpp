#include "services/metadata/external_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ToolRunError::Kind;

class ExternalTool : public ::testing::Test {
 protected:
  // A shell script made executable, standing in for a sidecar tool.
  fs::path tool(const std::string& name, const std::string& body) {
    const auto path = dir.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  fs::path pid_file() const { return dir.path() / "child.pid"; }

  // Whether the process whose id the tool wrote has gone (at most a zombie for its new parent).
  bool child_is_gone() const {
    std::ifstream in(pid_file());
    int pid = 0;
    in >> pid;
    if (pid <= 0) return false;
    for (int i = 0; i < 50; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      if (text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  testing::TempDir dir;
};

struct EndedCase {
  std::string name;
  std::string script;
  std::size_t out_size;
  std::size_t err_size;
  std::uint32_t exit_code;
};

TEST_F(ExternalTool, AToolThatEndsByItselfGivesBothOutputsAndItsExitCode) {
  for (const auto& c : std::vector<EndedCase>{
           {"silent", "exit 0", 0, 0, 0},
           {"failing", "printf abc; printf de >&2; exit 7", 3, 2, 7},
           // More than a pipe holds, on both streams at once: nothing blocks.
           {"talkative", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2; head -c 5 /dev/zero", 1'000'005,
            700'000, 0},
           {"killed", "kill -9 $$", 0, 0, 128 + 9},
       }) {
    SCOPED_TRACE(c.name);
    const auto run = run_external_tool(tool(c.name, c.script), dir.path(), {}, 20s);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->stdout_bytes.size(), c.out_size);
    EXPECT_EQ(run->stderr_bytes.size(), c.err_size);
    EXPECT_EQ(run->exit_code, c.exit_code);
  }
  const auto echoed = run_external_tool(tool("echo", "printf '%s|' \"$@\"; cat"), dir.path(), {"a b", "", "-x"}, 20s);
  ASSERT_TRUE(echoed) << echoed.error().text;
  EXPECT_EQ(echoed->stdout_bytes, "a b||-x|");  // standard input is the null device
}

TEST_F(ExternalTool, AToolStillRunningAtItsLimitIsEndedWithWhatItStarted) {
  const auto hung = tool("hung", "echo partial; sleep 60 & echo $! > " + pid_file().string() + "; wait");
  const auto start = std::chrono::steady_clock::now();
  const auto run = run_external_tool(hung, dir.path(), {}, 300ms);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::TimedOut);
  EXPECT_EQ(run.error().text, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(child_is_gone());

  // A limit of zero ends a tool at the first look that finds it running.
  const auto zero = run_external_tool(tool("slow", "sleep 5"), dir.path(), {}, 0ms);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().kind, Kind::TimedOut);
}

// A tool that exits, or is killed, while a child of its own still holds its outputs once made
// the run wait for the child until the limit, and then drop the tool's answer as timed out.
TEST_F(ExternalTool, AToolThatEndsTakesTheChildrenHoldingItsOutputsWithIt) {
  for (const auto& [name, ending] : std::vector<std::pair<std::string, std::string>>{
           {"exits", "exit 3"}, {"killed", "kill -9 $$"}}) {
    SCOPED_TRACE(name);
    fs::remove(pid_file());
    const auto leaver = tool(name, "sleep 60 & echo $! > " + pid_file().string() + "; echo answer; " + ending);
    const auto start = std::chrono::steady_clock::now();
    const auto run = run_external_tool(leaver, dir.path(), {}, 30s);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(run->stdout_bytes, "answer\n");
    EXPECT_EQ(run->exit_code, name == "exits" ? 3u : 128u + 9);
    EXPECT_TRUE(child_is_gone());
  }
}

TEST_F(ExternalTool, FailuresToStartOrToHoldTheOutputAreTheirOwnKinds) {
  const auto missing = run_external_tool(dir.path() / "no-such-tool", dir.path(), {}, 20s);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Spawn);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  const auto flood = run_external_tool(tool("flood", "exec head -c 100000 /dev/zero"), dir.path(), {}, 20s, 1000);
  ASSERT_FALSE(flood);
  EXPECT_EQ(flood.error().kind, Kind::Io);
  EXPECT_EQ(flood.error().text, "output passed 1000 bytes");
}

}  // namespace
}  // namespace quorex::metadata
