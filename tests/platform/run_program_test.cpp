/*
 * Runs small shell scripts through run_program and checks the outputs, exit code or signal that
 * come back, or the Kind of the error. Other tests check what must not happen: a process outliving
 * its time limit or its starter, or a program starting with unsuitable inputs. Where a process was
 * started by another one than the test itself, it cannot be waited for, so its state is polled
 * from /proc.
 */
#include "platform/run_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
  // A pipe holds 64 KiB by default on Linux, so reading one stream to its end before the other
  // would deadlock: the script would block on its error output while the reader waits for the last
  // 300,000 bytes of standard output.
  auto run = sh("head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; head -c 300000 /dev/zero");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out.size(), 1'300'000u);
  EXPECT_EQ(run->err.size(), 1'000'000u);
  EXPECT_EQ(run->exit_code, 0);
}

TEST(RunProgram, StandardInputIsTheNullDevice) {
  // cat ends at once on the null device. With the standard input of the test process it could wait
  // for typing until the limit.
  auto run = sh("cat; echo done");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "done\n");
}

// A secret such as a password travels on standard input, never in the arguments.
TEST(RunProgram, InputIsWrittenToStandardInputAndClosed) {
  RunOptions options;
  options.input = "secret\n";
  options.limit = 20s;
  // read takes the line and the final cat then waits for end of file, so the script finishes in
  // time only if the input is closed after it is written.
  auto run = run_program("/bin/sh", {"-c", "read line; printf '%s|' \"$line\"; cat"}, options);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "secret|");
  // A program that never reads its input and ends first does not take this process with it.
  auto ignored = run_program("/bin/true", {}, options);
  // Writing to a pipe without a reader raises SIGPIPE, whose default action would have ended the
  // test process before this line.
  ASSERT_TRUE(ignored) << ignored.error().text;
  EXPECT_EQ(ignored->exit_code, 0);
}

TEST(RunProgram, OutputPastTheCapEndsTheRun) {
  RunOptions options;
  options.output_cap = 1000;
  options.limit = 20s;
  auto run = run_program("/bin/sh", {"-c", "head -c 100000 /dev/zero"}, options);
  // Output beyond the cap is an error, not a shortened result: 100,000 bytes against a cap of 1000
  // yield no output object at all.
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::OutputTooLarge);
}

TEST(RunProgram, ArgumentsArePassedAsTheyAre) {
  // sh -c takes the first extra argument as $0, so "zero" is missing from "$@". The other three
  // print as "a b|", "|" and "$HOME|": the empty one survives and the variable is not expanded.
  auto run = run_program("/bin/sh", {"-c", "printf '%s|' \"$@\"", "zero", "a b", "", "$HOME"}, 20s);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "a b||$HOME|");
}

TEST(RunProgram, AProgramPastItsLimitIsKilled) {
  // exec puts sleep in the place of the shell, so the process that is killed is the sleeping one
  // and no child of the shell stays behind.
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
  // The sleep is a background child of the shell, and wait keeps the shell alive until the limit.
  // Killing the shell alone would leave the sleep running, so its pid is written to a file for the
  // check below.
  auto run = run_program("/bin/sh", {"-c", "sleep 60 & echo $! > " + pid_file + "; wait"},
                         RunOptions{.limit = 300ms, .discard_output = true});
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
    // The state letter stands two characters after the last ")", as in "123 (sleep) Z"; the name
    // may contain ")" itself, hence rfind. An empty text means the process is gone and must be
    // tested first, because npos + 2 wraps to 1 and substr would throw.
    gone = text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

TEST(RunProgram, ASignalIsReportedAsSuch) {
  auto run = run_program("/bin/sh", {"-c", "kill -15 $$"}, RunOptions{.limit = 20s, .discard_output = true});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->signal, 15);
  // An ordinary exit leaves signal at 0, which tells a program that exits with 143 by itself from
  // one ended by signal 15.
  EXPECT_EQ(sh("exit 4")->signal, 0);
}

TEST(RunProgram, AMissingProgramCannotBeSpawned) {
  auto run = run_program("/nonexistent/tool", {}, 20s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, Kind::Spawn);
  EXPECT_EQ(run.error().text, "No such file or directory (os error 2)");
}

// Polls for up to two seconds (100 times 20 ms). A zombie counts as gone, since it no longer runs
// and just waits to be reaped.
bool process_gone(int pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Each input that exists must be a regular file or a folder before anything starts; the
// program here would block opening a pipe until its limit.
TEST(RunProgram, AnInputThatIsNeitherAFileNorAFolderStartsNothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorex-run-inputs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(dir / "file") << "f";
  // The target is relative to the link's own folder, so this link points to itself and resolving
  // it never ends at a file.
  std::filesystem::create_symlink("loop", dir / "loop");
  std::filesystem::create_symlink(pipe, dir / "to-pipe");
  struct Case {
    std::filesystem::path input;
    std::string refusal;  // empty: the program runs
  };
  const Case cases[] = {
      {pipe, pipe.string() + " is a named pipe"},
      {dir / "to-pipe", (dir / "to-pipe").string() + " is a named pipe"},
      {"/dev/zero", "/dev/zero is a character device"},
      {dir / "loop", (dir / "loop").string() + " is a link loop"},
      {dir / "file", ""},
      {dir, ""},
      {dir / "missing", ""},
  };
  for (const auto& c : cases) {
    const auto marker = dir / "started";
    // A good file comes first in the list, so a check of the first input alone would miss the bad
    // one. The marker file shows whether the shell ran at all.
    auto run = run_program("/bin/sh", {"-c", "touch '" + marker.string() + "'"},
                           RunOptions{.limit = 20s, .inputs = {dir / "file", c.input}});
    if (c.refusal.empty()) {
      ASSERT_TRUE(run) << c.input << ": " << run.error().text;
      EXPECT_TRUE(std::filesystem::exists(marker)) << c.input;
    } else {
      ASSERT_FALSE(run) << c.input;
      EXPECT_EQ(run.error().kind, Kind::NotRegular) << c.input;
      EXPECT_EQ(run.error().text, c.refusal);
      EXPECT_FALSE(std::filesystem::exists(marker)) << c.input;
    }
    // Without this, the marker of one case would make the next look as if its program had started.
    std::filesystem::remove(marker);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  std::filesystem::remove_all(dir);
}

// A process that starts a program and is then killed leaves nothing running: the program
// dies with it, and a descriptor of the process does not leak into it.
TEST(RunProgram, AProgramDiesWithTheProcessThatStartedIt) {
  const auto pid_file = std::filesystem::temp_directory_path() / ("quorex-run-orphan-" + std::to_string(::getpid()));
  std::filesystem::remove(pid_file);
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    // The pid goes to a ".part" file that is then renamed, so the polling parent never reads half
    // a number. exec keeps the pid, which makes the number written by the shell that of the sleep.
    run_program("/bin/sh", {"-c", "echo $$ > '" + pid_file.string() + "'.part; mv '" + pid_file.string() +
                                      "'.part '" + pid_file.string() + "'; exec sleep 60"},
                RunOptions{.limit = 60s, .discard_output = true});
    ::_exit(0);
  }
  int program = 0;
  for (int i = 0; i < 500 && program == 0; ++i) {
    // The number stays 0 while the file does not exist yet; the loop gives it about five seconds.
    std::ifstream(pid_file) >> program;
    if (program == 0) std::this_thread::sleep_for(10ms);
  }
  ::kill(starter, SIGKILL);
  int status = 0;
  ::waitpid(starter, &status, 0);
  std::filesystem::remove(pid_file);
  ASSERT_GT(program, 0);
  EXPECT_TRUE(process_gone(program));
}

}  // namespace
}  // namespace quorex::platform
