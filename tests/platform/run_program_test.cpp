#include "platform/run_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace quorex::platform {
namespace {

using Kind = RunProgramError::Kind;
using namespace std::chrono_literals;

Result<ProgramOutput, RunProgramError> sh(const std::string& script,
                                          std::optional<std::chrono::milliseconds> limit = 20s) {
  return run_program("/bin/sh", {"-c", script}, limit);
}

TEST(RunProgram, CollectsBothOutputsAndTheExitCode) {
  auto run = sh("printf out; printf err >&2; exit 3");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_EQ(run->exit_code, 3);
}

TEST(RunProgram, DrainsMoreThanAPipeHoldsOnBothStreams) {
  auto run = sh("head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; head -c 300000 /dev/zero");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out.size(), 1'300'000u);
  EXPECT_EQ(run->err.size(), 1'000'000u);
  EXPECT_EQ(run->exit_code, 0);
}

TEST(RunProgram, StandardInputIsTheNullDevice) {
  auto run = sh("cat; echo done");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "done\n");
}

// A secret such as a password travels on standard input, never in the arguments.
TEST(RunProgram, InputIsWrittenToStandardInputAndClosed) {
  RunOptions options;
  options.input = "secret\n";
  options.limit = 20s;
  auto run = run_program("/bin/sh", {"-c", "read line; printf '%s|' \"$line\"; cat"}, options);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "secret|");
  // A program that never reads its input and ends first does not take this process with it.
  auto ignored = run_program("/bin/true", {}, options);
  ASSERT_TRUE(ignored) << ignored.error().text;
  EXPECT_EQ(ignored->exit_code, 0);
}

TEST(RunProgram, OutputPastTheCapEndsTheRun) {
  RunOptions options;
  options.output_cap = 1000;
  options.limit = 20s;
  auto run = run_program("/bin/sh", {"-c", "head -c 100000 /dev/zero"}, options);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::OutputTooLarge);
}

TEST(RunProgram, ArgumentsArePassedAsTheyAre) {
  auto run = run_program("/bin/sh", {"-c", "printf '%s|' \"$@\"", "zero", "a b", "", "$HOME"}, 20s);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "a b||$HOME|");
}

TEST(RunProgram, AProgramPastItsLimitIsKilled) {
  auto run = sh("echo early; exec sleep 60", 200ms);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::TimedOut);

  // Closing its outputs does not let it outlive the limit either.
  auto quiet = sh("exec >/dev/null 2>&1; exec sleep 60", 200ms);
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error().kind, Kind::TimedOut);
}

TEST(RunProgram, ASignalEndsWithItsNumberAbove128) {
  auto run = sh("kill -9 $$");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 128 + 9);
}

TEST(RunProgram, ASessionOfItsOwnTakesWhatItStartedAtTheLimit) {
  const std::string pid_file = std::filesystem::temp_directory_path() / ("quorex-run-program-" + std::to_string(::getpid()));
  auto run = run_program("/bin/sh", {"-c", "sleep 60 & echo $! > " + pid_file + "; wait"},
                         RunOptions{.limit = 300ms, .own_session = true, .discard_output = true});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::TimedOut);
  std::ifstream in(pid_file);
  int child = 0;
  in >> child;
  std::filesystem::remove(pid_file);
  ASSERT_GT(child, 0);
  // Killed with its group; at most a zombie until its new parent reaps it.
  bool gone = false;
  for (int i = 0; i < 50 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    gone = text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

TEST(RunProgram, ASignalIsReportedAsSuch) {
  auto run = run_program("/bin/sh", {"-c", "kill -15 $$"}, RunOptions{.limit = 20s, .discard_output = true});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->signal, 15);
  EXPECT_EQ(sh("exit 4")->signal, 0);
}

TEST(RunProgram, AMissingProgramCannotBeSpawned) {
  auto run = run_program("/nonexistent/tool", {}, 20s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::Spawn);
  EXPECT_EQ(run.error().text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::platform
