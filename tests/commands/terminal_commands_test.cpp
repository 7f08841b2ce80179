/*
 * Runs real shells through the terminal commands and checks who may use a session and when it
 * ends. Each call is made in the name of a window, and the shell's output comes back as events
 * that LoggedWindow writes to a shared log. A session belongs to the window that spawned it and
 * lives until it is killed or until that window has had no event connection for the grace period.
 * The tests watch the shell's process group to see that it has really gone.
 */
#include "commands/terminal_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/events.h"
#include "support/temp_dir.h"
#include "support/terminal_log.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using nlohmann::json;
using testing::shown;
using namespace std::chrono_literals;

// Signal 0 delivers nothing and only asks whether the group exists; the negative number addresses
// the whole group, so children of the shell count as well. Only ESRCH means gone, and any other
// failure keeps the loop waiting until the limit.
bool group_gone_within(int pgid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!(::kill(-pgid, 0) != 0 && errno == ESRCH)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A window's event connection; its frames go to the log.
class LoggedWindow final : public shell::EventConnection {
 public:
  // The log is held by reference and must outlive the window.
  LoggedWindow(std::string label, testing::TerminalLog& log) : label_(std::move(label)), log_(log) {}
  void send(std::shared_ptr<const std::string> message) override {
    auto frame = json::parse(*message);
    // A null payload is logged as an empty string, anything else as its JSON text.
    log_.record(label_, frame.at("event"), frame.at("payload").is_null() ? "" : frame.at("payload").dump());
  }

 private:
  std::string label_;
  testing::TerminalLog& log_;
};

// How long a window without connections keeps its sessions. The sleeps in the reconnect test are
// fractions and multiples of it, so they must be considered together with this value.
constexpr auto kGrace = 300ms;

class TerminalCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before setenv can invalidate the pointer. An empty optional means that SHELL was not
    // set, so TearDown removes it instead of setting it to an empty string.
    if (const char* shell = std::getenv("SHELL")) saved_shell_ = shell;
    ::setenv("SHELL", "/bin/sh", 1);
    app_.app().manage(state_);
    // The hook is installed before the two windows attach, with the same state object that the
    // tests look into through state_.
    end_terminals_when_channels_close(hub(), app_.app(), kGrace);
    hub().attach("main", main_);
    hub().attach("other", other_);
  }
  void TearDown() override {
    // Ends whatever a test left running, so no shell outlives its test.
    state_->end_all();
    if (saved_shell_) {
      ::setenv("SHELL", saved_shell_->c_str(), 1);
    } else {
      ::unsetenv("SHELL");
    }
  }

  // The cast to a reference throws if the app's events are not an EventHub, which fails the test
  // at once.
  shell::EventHub& hub() { return dynamic_cast<shell::EventHub&>(app_.app().events()); }
  std::string call(const std::string& name, const json& body, const std::string& window = "main") {
    return shown(app_.call(name, body, nullptr, {}, window));
  }
  // The reply is a JSON string holding the id. An error reply is not JSON, so the parse throws and
  // the test stops here.
  std::string spawn(const std::string& window = "main") {
    auto reply = json::parse(call("spawn_terminal_cmd", {{"cwd", dir_.path().string()}, {"cols", 80}, {"rows", 24}},
                                  window));
    return reply.get<std::string>();
  }
  // The shell's pid once the child leads its own group: before its setsid a "gone" check on the
  // group would pass at once.
  int pid_of(const std::string& id) {
    // An unknown session gives -1, which skips the wait. If the shell has not become a group
    // leader after five seconds, its pid is returned all the same.
    const int pid = state_->shell_pid(id).value_or(-1);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pid > 0 && ::getpgid(pid) != pid && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return pid;
  }

  // Declared first and so destroyed last: the windows declared below keep a reference to it.
  testing::TerminalLog log_;
  testing::TempDir dir_;
  testing::TestApp app_;
  std::shared_ptr<terminal::TerminalState> state_ = std::make_shared<terminal::TerminalState>();
  std::shared_ptr<LoggedWindow> main_ = std::make_shared<LoggedWindow>("main", log_);
  std::shared_ptr<LoggedWindow> other_ = std::make_shared<LoggedWindow>("other", log_);
  std::optional<std::string> saved_shell_;
};

TEST_F(TerminalCommandsTest, ASessionTalksToTheWindowThatStartedItOnly) {
  const std::string id = spawn();
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id, json::parse("\"" + id + "\"").get<std::string>());
  // Writing no bytes is allowed, which makes it a harmless way to ask whether a session is alive.
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", json::array()}}), "null");
  // The terminal echoes the typed line, so the test waits for the computed 42, which appears only
  // in what the shell prints. The terminal turns the newline of the output into \r\n.
  const std::string typed = "echo hi-$((40+2))\n";
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", std::vector<int>(typed.begin(), typed.end())}}), "null");
  ASSERT_TRUE(log_.wait_for_output(id, "hi-42\r\n"));
  // A size of zero is accepted and does not end the session.
  EXPECT_EQ(call("resize_terminal_cmd", {{"id", id}, {"cols", 0}, {"rows", 0}}), "null");

  // Another window neither reaches nor ends it.
  const std::string not_found = "error: Terminal session not found: " + id;
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", {65}}}, "other"), not_found);
  EXPECT_EQ(call("resize_terminal_cmd", {{"id", id}, {"cols", 10}, {"rows", 10}}, "other"), not_found);
  // Killing a session of another window answers null like any kill, but it has no effect: the
  // resize from the owner still succeeds.
  EXPECT_EQ(call("kill_terminal_cmd", {{"id", id}}, "other"), "null");
  EXPECT_EQ(call("resize_terminal_cmd", {{"id", id}, {"cols", 10}, {"rows", 10}}), "null");
  for (const auto& event : log_.events()) EXPECT_EQ(event.window, "main") << event.name;

  // The pid has to be read before the kill, since the session cannot be looked up afterwards.
  const int pid = pid_of(id);
  EXPECT_EQ(call("kill_terminal_cmd", {{"id", id}}), "null");
  EXPECT_EQ(call("kill_terminal_cmd", {{"id", id}}), "null");
  EXPECT_EQ(call("kill_terminal_cmd", {{"id", "never-spawned"}}), "null");
  EXPECT_TRUE(group_gone_within(pid, 5s));
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", {65}}}), not_found);
  EXPECT_EQ(call("resize_terminal_cmd", {{"id", "never-spawned"}, {"cols", 1}, {"rows", 1}}),
            "error: Terminal session not found: never-spawned");
}

TEST_F(TerminalCommandsTest, ClosingAWindowsLastChannelEndsItsSessions) {
  const std::string mine = spawn("main");
  const std::string theirs = spawn("other");
  const int mine_pid = pid_of(mine);
  // A second connection under the same label: the session must survive the loss of the first and
  // end only after the last has gone.
  auto second = std::make_shared<LoggedWindow>("main", log_);
  hub().attach("main", second);

  hub().detach(main_.get());
  EXPECT_TRUE(state_->shell_pid(mine));
  hub().detach(second.get());
  // The five seconds cover the grace period of 300 ms and the time the shell takes to end.
  EXPECT_TRUE(group_gone_within(mine_pid, 5s));
  EXPECT_EQ(call("write_terminal_cmd", {{"id", mine}, {"data", {65}}}), "error: Terminal session not found: " + mine);
  EXPECT_TRUE(state_->shell_pid(theirs));
}

TEST_F(TerminalCommandsTest, AWindowThatReconnectsWithinTheGraceKeepsItsSessions) {
  const std::string id = spawn("main");
  const int pid = pid_of(id);
  hub().detach(main_.get());
  // The second drop comes about 100 ms after the first. The next sleep adds 200 ms, so a timer
  // started by the first drop runs out around the time the window returns, while the second drop
  // is only 200 ms old.
  std::this_thread::sleep_for(kGrace / 3);
  // The page's socket comes back, drops again and comes back: no count ends the session.
  auto again = std::make_shared<LoggedWindow>("main", log_);
  hub().attach("main", again);
  hub().detach(again.get());
  std::this_thread::sleep_for(kGrace * 2 / 3);
  auto back = std::make_shared<LoggedWindow>("main", log_);
  hub().attach("main", back);
  // Waits 600 ms, long enough for the timers of both drops to have run out while the window is
  // connected.
  std::this_thread::sleep_for(kGrace * 2);
  EXPECT_EQ(pid_of(id), pid);
  const std::string typed = "echo back-$((40+2))\n";
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", std::vector<int>(typed.begin(), typed.end())}}), "null");
  EXPECT_TRUE(log_.wait_for_output(id, "back-42\r\n"));
}

TEST_F(TerminalCommandsTest, BadArgumentsAreRefusedBeforeAnythingRuns) {
  // A live session makes sure that the bad writes and resizes below are refused for their
  // arguments and not for an unknown id.
  const std::string id = spawn();
  const std::string cwd = dir_.path().string();
  struct Case {
    const char* command;
    json body;
    std::string reply_start;
  };
  const std::string spawn_args = "error: invalid args `{}` for command `spawn_terminal_cmd`: ";
  auto spawn_error = [&](const char* key) { return fmt::format(fmt::runtime(spawn_args), key); };
  // Sizes must be JSON integers from 0 to 65535: 80.0 and "80" have the wrong type, while -1 and
  // 70000 have the right type but not the range. Bytes follow the same pattern with 0 to 255. The
  // path with a NUL passes its length, 6, because a plain C string would end at /tmp.
  const std::vector<Case> cases{
      {"spawn_terminal_cmd", {{"cwd", cwd}, {"cols", 80.5}, {"rows", 24}}, spawn_error("cols") + "invalid type: "},
      {"spawn_terminal_cmd", {{"cwd", cwd}, {"cols", 80.0}, {"rows", 24}}, spawn_error("cols") + "invalid type: "},
      {"spawn_terminal_cmd", {{"cwd", cwd}, {"cols", "80"}, {"rows", 24}}, spawn_error("cols") + "invalid type: "},
      {"spawn_terminal_cmd", {{"cwd", cwd}, {"cols", 80}, {"rows", -1}}, spawn_error("rows") + "invalid value: "},
      {"spawn_terminal_cmd", {{"cwd", cwd}, {"cols", 80}, {"rows", 70000}}, spawn_error("rows") + "invalid value: "},
      {"spawn_terminal_cmd", {{"cwd", cwd}},
       spawn_error("cols") + "command spawn_terminal_cmd missing required key cols"},
      {"spawn_terminal_cmd", {{"cwd", std::string("/tmp\0x", 6)}, {"cols", 80}, {"rows", 24}},
       "error: Path contains a NUL byte"},
      {"resize_terminal_cmd", {{"id", id}, {"cols", 70000}, {"rows", 24}},
       "error: invalid args `cols` for command `resize_terminal_cmd`: invalid value: "},
      {"write_terminal_cmd", {{"id", id}, {"data", {65, 256}}},
       "error: invalid args `data` for command `write_terminal_cmd`: invalid value: "},
      {"write_terminal_cmd", {{"id", id}, {"data", {-1}}},
       "error: invalid args `data` for command `write_terminal_cmd`: invalid value: "},
      {"write_terminal_cmd", {{"id", id}, {"data", "ls"}},
       "error: invalid args `data` for command `write_terminal_cmd`: invalid type: "},
      {"kill_terminal_cmd", json::object(),
       "error: invalid args `id` for command `kill_terminal_cmd`: command kill_terminal_cmd missing required key id"},
  };
  for (const auto& c : cases) {
    const std::string reply = call(c.command, c.body);
    // Only the start is compared, which names the argument and the kind of error; the body is
    // printed to tell which case failed.
    EXPECT_TRUE(reply.starts_with(c.reply_start)) << c.body.dump() << "\n" << reply;
  }
  // u16 is what the sizes expect.
  EXPECT_NE(call("resize_terminal_cmd", {{"id", id}, {"cols", -3}, {"rows", 1}}).find("u16"), std::string::npos);
  // None of them started or ended a session.
  EXPECT_EQ(call("write_terminal_cmd", {{"id", id}, {"data", json::array()}}), "null");
  // Gives a shell started by mistake time to print its prompt, which would show up as output under
  // another id than the one spawned here.
  std::this_thread::sleep_for(100ms);
  std::size_t sessions = 0;
  for (const auto& event : log_.events()) sessions += event.name.starts_with("terminal_output:") && event.name != "terminal_output:" + id;
  EXPECT_EQ(sessions, 0u);
}

}  // namespace
}  // namespace quorex::commands
