/*
 * Runs real shells on pseudo-terminals and checks how sessions start, carry input and output,
 * change size and end. A test spawns a shell for a window, types commands into it, and waits for
 * text or an exit event in the log that receives the session's events. Markers printed by the
 * shell tell when a command has finished, and process ids are used to see whether the shell and
 * its group are really gone. The first tests cover only the choice of shell and its environment,
 * for which nothing is spawned.
 */
#include "services/terminal/terminal_state.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/pty.h"
#include "services/terminal/shell_launch.h"
#include "support/temp_dir.h"
#include "support/terminal_log.h"

namespace quorex::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Waits until `done` holds, at most `limit`.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before any wait, so one that already holds returns at once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Signal 0 delivers nothing and only asks whether the group has a member. Only ESRCH means that it
// is empty; a permission error would mean something is still there. Callers pass the shell's pid,
// which relies on the shell leading its own group.
bool group_gone(int pgid) { return ::kill(-pgid, 0) != 0 && errno == ESRCH; }
// A process that has ended but was not yet waited for keeps its /proc entry, so this also shows
// that it was reaped.
bool process_gone(int pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// Pins SHELL to /bin/sh so that results do not depend on the user's shell, and restores it
// afterwards. The old value is copied into an optional, which keeps an unset variable distinct
// from an empty one.
class ShellEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* shell = std::getenv("SHELL")) saved_shell_ = shell;
    ::setenv("SHELL", "/bin/sh", 1);
  }
  void TearDown() override {
    if (saved_shell_) {
      ::setenv("SHELL", saved_shell_->c_str(), 1);
    } else {
      ::unsetenv("SHELL");
    }
  }

 private:
  std::optional<std::string> saved_shell_;
};

class TerminalStateTest : public ShellEnvironment {
 protected:
  // A failed spawn is recorded but does not stop the test; the caller then goes on with an empty
  // id.
  std::string spawn(const fs::path& cwd, const std::string& window = "main") {
    auto id = state_->spawn(log_, window, cwd.string(), {80, 24});
    EXPECT_TRUE(id) << id.error();
    return id.value_or("");
  }
  // Writes as window "main", so it only reaches sessions that were started for that window.
  void type(const std::string& id, std::string_view text) {
    auto written = state_->write("main", id, bytes_of(text));
    ASSERT_TRUE(written) << written.error();
  }
  // Runs `command` and waits for the shell to print `marker` after it.
  void run(const std::string& id, const std::string& command) {
    // A new number for each command keeps an earlier marker from satisfying a later wait. The line
    // end after it keeps done1 from matching done10.
    const std::string number = std::to_string(++markers_);
    // The echoed command line shows "do ne<n>", the output "done<n>".
    type(id, command + "; printf '%s%s\\n' do ne" + number + "\n");
    const std::string marker = "done" + number;
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(log_.wait_for_output(id, marker + "\r\n")) << log_.output(id);
  }

  testing::TempDir dir_;
  testing::TerminalLog log_;
  // Declared after the log, so it is destroyed first: sessions that are still ending can report to
  // a log that exists.
  std::unique_ptr<TerminalState> state_ = std::make_unique<TerminalState>();
  int markers_ = 0;
};

TEST_F(ShellEnvironment, TheShellIsShellWhenItNamesAnExecutableElseTheLoginShellElseBash) {
  auto login = platform::login_shell();
  // The expected fallback is worked out for the machine at hand: the login shell if it can be
  // executed, then bash, then sh.
  const std::string fallback = login && platform::is_executable_file(*login) ? *login
                               : platform::is_executable_file("/bin/bash")   ? "/bin/bash"
                                                                             : "/bin/sh";
  testing::TempDir dir;
  const std::string plain_file = (dir.path() / "not-a-program").string();
  std::ofstream(plain_file) << "echo";
  // No execute permission for anyone, so this existing file must be passed over.
  fs::permissions(plain_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct Case {
    std::optional<std::string> variable;
    std::string chosen;
  };
  for (const auto& [variable, chosen] : std::vector<Case>{{"/bin/sh", "/bin/sh"},
                                                           {plain_file, fallback},
                                                           {dir.path().string(), fallback},
                                                           {"/no/such/shell", fallback},
                                                           {"", fallback},
                                                           {std::nullopt, fallback}}) {
    EXPECT_EQ(choose_shell(variable), chosen) << variable.value_or("<unset>");
  }
}

TEST_F(ShellEnvironment, TheEnvironmentIsOursWithTheTerminalTypeLaidOver) {
  // TERMINAL survives although it begins with TERM, so whole names are compared. The old TERM is
  // removed rather than left beside the new one.
  auto environment = terminal_environment({"HOME=/home/a", "TERM=dumb", "TERMINAL=x"});
  EXPECT_EQ(environment, (std::vector<std::string>{"HOME=/home/a", "TERMINAL=x", "TERM=xterm-256color",
                                                   "COLORTERM=truecolor"}));
  auto launch = shell_launch("/tmp", {100, 40});
  EXPECT_EQ(launch.program, "/bin/sh");
  EXPECT_EQ(launch.arguments, std::vector<std::string>{"/bin/sh"});
}

TEST_F(TerminalStateTest, TheShellStartsInTheFolderAndFollowsResizes) {
  const std::string id = spawn(dir_.path());
  EXPECT_EQ(id.size(), 36u);
  run(id, "pwd");
  EXPECT_NE(log_.output(id).find(fs::canonical(dir_.path()).string() + "\r\n"), std::string::npos);
  run(id, "stty size");
  // stty prints rows first, while sizes are given here as columns and rows: {80, 24} reads back as
  // "24 80".
  EXPECT_NE(log_.output(id).find("24 80\r\n"), std::string::npos);

  ASSERT_TRUE(state_->resize("main", id, {132, 43}));
  run(id, "stty size");
  EXPECT_NE(log_.output(id).find("43 132\r\n"), std::string::npos);
  run(id, "echo \"$TERM $COLORTERM\"");
  EXPECT_NE(log_.output(id).find("xterm-256color truecolor\r\n"), std::string::npos);
  for (const auto& event : log_.events()) EXPECT_EQ(event.window, "main");
}

TEST_F(TerminalStateTest, AFolderThatCannotBeEnteredIsRefusedAndNothingIsKept) {
  std::ofstream(dir_.path() / "file") << "x";
  struct Case {
    fs::path cwd;
    std::string error;
  };
  for (const auto& [cwd, error] :
       std::vector<Case>{{dir_.path() / "file", "Failed to spawn shell: Not a directory (os error 20)"},
                         {dir_.path() / "missing", "Failed to spawn shell: No such file or directory (os error 2)"},
                         {"", "Failed to spawn shell: No such file or directory (os error 2)"}}) {
    auto spawned = state_->spawn(log_, "main", cwd.string(), {80, 24});
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error(), error);
  }
  // A refused spawn must not even send an exit event.
  EXPECT_TRUE(log_.events().empty());
}

TEST_F(TerminalStateTest, TheShellHoldsOnlyItsTerminal) {
  const std::string id = spawn(dir_.path());
  // Waiting for one command makes sure that the shell itself is running before its open files are
  // listed.
  run(id, "true");
  const int pid = *state_->shell_pid(id);
  std::vector<std::string> targets;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    targets.push_back(fs::read_symlink(entry.path()).string());
  }
  ASSERT_FALSE(targets.empty());
  for (const auto& target : targets) {
    // Anything else would be a descriptor leaked from the test process into the shell.
    EXPECT_TRUE(target.starts_with("/dev/pts/") || target == "/dev/tty") << target;
  }
}

// Output read in 4096-byte pieces, with characters split between pieces, comes back byte
// for byte and in order, in events no larger than one batch and one read.
TEST_F(TerminalStateTest, OutputArrivesWholeAndInOrderInBoundedEvents) {
  // 8 MiB of random bytes, with a fixed seed so that each run sends the same data.
  std::string flood(8 << 20, '\0');
  std::mt19937 random(7);
  for (auto& byte : flood) byte = static_cast<char>(random());
  // After the single "x" come groups of 5 bytes, one two-byte and one three-byte character. 4096
  // leaves a remainder of 1 when divided by 5, so successive full reads cut the groups at shifting
  // places.
  std::string split = "x";
  for (int i = 0; i < 20'000; ++i) split += "\xc3\xa9\xe2\x82\xac";
  struct Case {
    const char* name;
    std::string content;
  };
  for (const auto& [name, content] : std::vector<Case>{{"flood", flood}, {"split", split}}) {
    std::ofstream(dir_.path() / name, std::ios::binary) << content;
    const std::string id = spawn(dir_.path());
    // Raw mode stops the terminal from turning line feeds into two characters, which would alter
    // the content. The markers are typed in two halves so that the echoed command line does not
    // contain them whole.
    type(id, std::string("stty raw -echo; printf '%s%s' BE GIN; cat ") + name + "; printf '%s%s' EN DED; exit\n");
    ASSERT_TRUE(log_.wait_for_exit(id, 30s)) << name;
    const std::string out = log_.output(id);
    const auto begin = out.find("BEGIN");
    // The first BEGIN and the last ENDED are taken, so either word inside the content would do no
    // harm.
    const auto end = out.rfind("ENDED");
    ASSERT_NE(begin, std::string::npos) << name;
    ASSERT_NE(end, std::string::npos) << name;
    EXPECT_TRUE(out.substr(begin + 5, end - begin - 5) == content) << name;
    // 69631 is 65535 plus 4096: a batch one byte short of 64 KiB that still takes in one full
    // read.
    for (const auto& event : log_.events()) EXPECT_LE(event.bytes.size(), 69'631u) << name;
  }
}

TEST_F(TerminalStateTest, AShellThatExitsSendsItsLastOutputThenOneExitAndIsReaped) {
  const std::string id = spawn(dir_.path());
  run(id, "true");
  const int pid = *state_->shell_pid(id);
  // The shell computes the 42, so "last-42" can only come from its output and not from the echoed
  // command.
  type(id, "printf '%s\\n' \"last-$((6*7))\"; exit\n");
  ASSERT_TRUE(log_.wait_for_exit(id));
  EXPECT_TRUE(eventually([&] { return process_gone(pid); }));  // no zombie

  // Leaves time for a stray second exit event, or output after the exit, to show up before the log
  // is examined.
  std::this_thread::sleep_for(100ms);
  auto events = log_.events();
  ASSERT_EQ(events.back().name, "terminal_exit:" + id);
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == events.back().name; }),
            1);
  EXPECT_NE(log_.output(id).find("last-42\r\n"), std::string::npos);
  // The entry stays until it is killed.
  EXPECT_TRUE(state_->resize("main", id, {90, 30}));
  state_->kill("main", id);
  EXPECT_EQ(state_->resize("main", id, {90, 30}).error(), "Terminal session not found: " + id);
}

TEST_F(TerminalStateTest, KillEndsTheShellsGroupOnceAndForgetsTheSession) {
  const std::string id = spawn(dir_.path());
  run(id, "true");
  const int pid = *state_->shell_pid(id);
  state_->kill("main", id);
  // Killing a forgotten session does nothing; the count at the end shows that no second exit event
  // follows.
  state_->kill("main", id);
  EXPECT_TRUE(eventually([&] { return group_gone(pid); }));
  ASSERT_TRUE(log_.wait_for_exit(id));
  EXPECT_EQ(state_->write("main", id, bytes_of("x")).error(), "Terminal session not found: " + id);
  EXPECT_EQ(state_->resize("main", id, {1, 1}).error(), "Terminal session not found: " + id);
  std::this_thread::sleep_for(100ms);
  auto events = log_.events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == "terminal_exit:" + id; }),
            1);
}

TEST_F(TerminalStateTest, AShellThatIgnoresTheHangUpIsKilledTwoSecondsLater) {
  const std::string id = spawn(dir_.path());
  // An ignored signal stays ignored in programs the shell starts, so the sleep below survives the
  // hang-up as well.
  run(id, "trap '' HUP");
  // Typed without waiting for a marker, since the shell must be busy with the sleep when it is
  // killed.
  type(id, "sleep 4\n");
  std::this_thread::sleep_for(200ms);
  const int pid = *state_->shell_pid(id);
  const auto start = std::chrono::steady_clock::now();
  state_->kill("main", id);
  std::this_thread::sleep_for(1s);
  // After one second the group must still be alive: only the hang-up has been sent, and it is
  // ignored.
  EXPECT_FALSE(group_gone(pid));
  EXPECT_TRUE(eventually([&] { return group_gone(pid); }, 5s));
  // Slightly under two seconds, to allow for small timing differences.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
}

TEST_F(TerminalStateTest, SessionsBelongToTheWindowThatStartedThem) {
  const std::string mine = spawn(dir_.path(), "main");
  const std::string theirs = spawn(dir_.path(), "other");
  EXPECT_EQ(state_->write("main", theirs, bytes_of("x")).error(), "Terminal session not found: " + theirs);
  EXPECT_EQ(state_->resize("main", theirs, {1, 1}).error(), "Terminal session not found: " + theirs);
  state_->kill("main", theirs);
  // An empty write shows that the session survived the other window's kill without giving its
  // shell any input.
  EXPECT_TRUE(state_->write("other", theirs, bytes_of("")));

  // The ids are fetched now because a session that was ended no longer gives one.
  const int mine_pid = *state_->shell_pid(mine);
  const int theirs_pid = *state_->shell_pid(theirs);
  state_->kill_window("main");
  EXPECT_TRUE(eventually([&] { return group_gone(mine_pid); }));
  EXPECT_FALSE(state_->shell_pid(mine));
  EXPECT_TRUE(state_->shell_pid(theirs));

  state_->end_all();
  // Checked at once, without polling: end_all must return only after the group is gone, whereas
  // ending a window's sessions may finish later.
  EXPECT_TRUE(group_gone(theirs_pid));
}

// The shell takes no input while it sleeps: writes queue without waiting, up to the limit.
TEST_F(TerminalStateTest, AShellThatDoesNotReadHoldsUpNoCall) {
  const std::string id = spawn(dir_.path());
  const std::string other = spawn(dir_.path());
  // Without canonical input the terminal takes no more once its buffer is full.
  run(id, "stty -echo -icanon");
  type(id, "sleep 30\n");
  // Gives the shell time to start the sleep, after which nothing reads the terminal.
  std::this_thread::sleep_for(300ms);
  const std::string block(64 * 1024, 'a');
  const auto start = std::chrono::steady_clock::now();
  Status written;
  // Blocks of 64 KiB are queued until one is refused. The 4 MiB bound ends the loop if that never
  // happens, and the assertion after it then fails. At least 1 MiB must have been accepted first.
  std::size_t accepted = 0;
  while ((written = state_->write("main", id, bytes_of(block))) && accepted < (4u << 20)) accepted += block.size();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Failed to write to terminal: input queue full");
  EXPECT_GE(accepted, 1u << 20);
  // A full queue in one session must not hold up another. The two-second bound below is far less
  // than the 30 seconds of sleep, so no call can have waited for the shell to read.
  EXPECT_TRUE(state_->resize("main", other, {100, 30}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Nothing to add means nothing to refuse, even with the queue full.
  EXPECT_TRUE(state_->write("main", id, {}));
}

TEST_F(TerminalStateTest, DestroyingTheStateEndsEveryShell) {
  const std::string id = spawn(dir_.path());
  const int pid = *state_->shell_pid(id);
  state_.reset();
  // No polling here either: the destructor has to wait until the shell's group has ended.
  EXPECT_TRUE(group_gone(pid));
  EXPECT_TRUE(log_.wait_for_exit(id, 1s));
}

}  // namespace
}  // namespace quorex::terminal
