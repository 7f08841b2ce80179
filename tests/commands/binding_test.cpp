/*
 * Tests the templates that wrap ordinary functions as commands: they read the arguments from a
 * request, run the function and turn its result, error or exception into a reply. Small fake
 * functions are bound once as constants, and the tests pass these bindings directly to the
 * application, so the command name in a call mainly shows up in messages and trace events. Beyond
 * the replies, the tests check which thread does the work, what happens at a deadline and which
 * trace spans are sent. The gate pointer and the trace listener are global, so a test that sets
 * one also clears it.
 */
#include "commands/binding.h"
#include "commands/limited_binding.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/post.hpp>

#include "core/trace_span.h"
#include "support/collected.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;
using testing::TestApp;

// The count tells whether the bound function was entered at all, which a reply alone cannot show.
struct FakeStore {
  int calls = 0;
};

Result<std::string> describe_property(std::string path, std::optional<std::string> icon, std::uint32_t width) {
  return path + "|" + icon.value_or("<none>") + "|" + std::to_string(width);
}

Status nothing(std::string) { return {}; }
Result<std::string> refuse(std::string) { return fail("Folder is gone"); }
// The store comes from the application's managed state and the path from the request, so this
// covers both sources in one function.
Result<std::string> with_store(std::shared_ptr<FakeStore> store, std::string path) {
  ++store->calls;
  return path;
}
Result<std::uint64_t> generation(std::uint64_t value) { return value; }
Result<std::string> no_arguments() { return std::string("ran"); }
// Throws instead of returning an error, to show that an exception still ends in a reply.
Result<std::string> explode() { throw std::runtime_error("disk on fire"); }
Result<std::string> blocking_explode(std::string) { throw std::runtime_error("worker died"); }

// The descriptors follow the order of the function's parameters, and the text in each is the JSON
// key it reads.
constexpr Binding kDescribe = &inline_cmd<describe_property, AbsolutePathArg<std::string, "path">,
                                          Arg<std::optional<std::string>, "icon">, Arg<std::uint32_t, "width">>;
constexpr Binding kNothing = &inline_cmd<nothing, AbsolutePathArg<std::string, "path">>;
constexpr Binding kRefuse = &inline_cmd<refuse, AbsolutePathArg<std::string, "path">>;
// "folderStore" is not a key in the request. It is the field name that the error gives when no
// store is managed.
constexpr Binding kWithStore = &inline_cmd<with_store, State<FakeStore, "folderStore">, AbsolutePathArg<std::string, "path">>;
constexpr Binding kGeneration = &inline_cmd<generation, Arg<std::uint64_t, "generation">>;
constexpr Binding kNoArguments = &inline_cmd<no_arguments>;
constexpr Binding kTaskWithStore = &task_cmd<with_store, State<FakeStore, "folderStore">, AbsolutePathArg<std::string, "path">>;
// The first template argument is the text put in front of the message when the work ends with an
// exception.
constexpr Binding kBlocking = &blocking_cmd<"Stat file task join error: ", blocking_explode, AbsolutePathArg<std::string, "path">>;
constexpr Binding kExplode = &inline_cmd<explode>;

Result<std::string> sleep_for_ms(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return std::string("done");
}
constexpr Binding kLimited =
    &limited_blocking_cmd<"Slow task join error: ", "Slow task timed out.", 200, sleep_for_ms, Arg<std::uint32_t, "ms">>;
// This work throws at once, so it ends well before the limit and must be reported as a failure,
// not as a timeout.
constexpr Binding kLimitedExplode =
    &limited_blocking_cmd<"Slow task join error: ", "Slow task timed out.", 200, blocking_explode, AbsolutePathArg<std::string, "path">>;

// Stands in for a command stuck on a slow mount until the test lets it go.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    // The condition makes a wait that starts after open() return at once, and sends a spurious
    // wakeup back to sleep.
    opened_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      // The flag changes under the mutex, so a waiter cannot check it, miss the notification and
      // then sleep for good.
      std::scoped_lock lock(mutex_);
      open_ = true;
    }
    // Several commands may be waiting at the gate, so waking only one would leave the others
    // stuck.
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A function given as a template argument cannot capture anything, so the gate is reached through
// this global. It must be set before the first stuck command runs and stay valid until the last
// has passed.
Gate* slow_mount = nullptr;
Result<std::string> stuck(std::string path) {
  slow_mount->wait();
  return path;
}
Result<std::string> pure(std::string name) { return "hello " + name; }

// Both bindings wrap a quick return of a string, but kStuck has to run on the pool because it may
// block, while kPure runs directly on the io thread.
constexpr Binding kStuck = &inline_cmd<stuck, AbsolutePathArg<std::string, "path">>;
constexpr Binding kPure = &io_inline_cmd<pure, Arg<std::string, "name">>;

struct BindingCase {
  std::string body;
  std::string expected;
};

class DescribeBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(DescribeBinding, ReadsParametersInOrderAndReportsTheFirstFailure) {
  TestApp app;
  // The binding is passed in explicitly, so kDescribe runs here whatever the name stands for
  // elsewhere. The name only has to match the messages.
  EXPECT_EQ(shown(app.call_json("update_property_cmd", GetParam().body, kDescribe)), GetParam().expected);
}

// A missing icon and a null one are the same, and unknown keys are ignored. The width accepts
// 4294967295, the largest 32-bit value, and refuses 4294967296, -1 and 1.5. When both path and
// width are wrong, only path is reported, because reading stops at the first failure. A body that
// is an array, a string or null is treated as an object without the key.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeBinding,
    ::testing::Values(
        BindingCase{R"({"path":"/a","icon":"star","width":4294967295})", R"("/a|star|4294967295")"},
        BindingCase{R"({"path":"/a","width":1,"extra":1})", R"("/a|<none>|1")"},
        BindingCase{R"({"path":"/a","icon":null,"width":1})", R"("/a|<none>|1")"},
        BindingCase{R"({"path":5,"width":1})",
                    "error: invalid args `path` for command `update_property_cmd`: invalid type: integer `5`, "
                    "expected a string"},
        BindingCase{R"({})",
                    "error: invalid args `path` for command `update_property_cmd`: command update_property_cmd "
                    "missing required key path"},
        BindingCase{R"({"path":null,"width":1})",
                    "error: invalid args `path` for command `update_property_cmd`: invalid type: null, expected a "
                    "string"},
        BindingCase{R"({"path":"/a","icon":7,"width":1})",
                    "error: invalid args `icon` for command `update_property_cmd`: invalid type: integer `7`, "
                    "expected a string"},
        BindingCase{R"({"path":"/a","width":4294967296})",
                    "error: invalid args `width` for command `update_property_cmd`: invalid value: integer "
                    "`4294967296`, expected u32"},
        BindingCase{R"({"path":"/a","width":-1})",
                    "error: invalid args `width` for command `update_property_cmd`: invalid value: integer `-1`, "
                    "expected u32"},
        BindingCase{R"({"path":"/a","width":1.5})",
                    "error: invalid args `width` for command `update_property_cmd`: invalid type: floating point "
                    "`1.5`, expected u32"},
        BindingCase{R"({"path":1,"width":"x"})",
                    "error: invalid args `path` for command `update_property_cmd`: invalid type: integer `1`, "
                    "expected a string"},
        BindingCase{R"(["/a"])",
                    "error: invalid args `path` for command `update_property_cmd`: command update_property_cmd "
                    "missing required key path"},
        BindingCase{R"("text")",
                    "error: invalid args `path` for command `update_property_cmd`: command update_property_cmd "
                    "missing required key path"},
        BindingCase{R"(null)",
                    "error: invalid args `path` for command `update_property_cmd`: command update_property_cmd "
                    "missing required key path"}));

TEST(Binding, RawBodyIsRefusedForJsonArgumentsButNotForCommandsWithout) {
  TestApp app;
  shell::Bytes bytes{'h', 'i'};
  EXPECT_EQ(shown(app.call("create_directory_cmd", bytes, kNothing)),
            "error: invalid args `path` for command `create_directory_cmd`: command create_directory_cmd expected a "
            "value for key path but the IPC call used a bytes payload");
  // A command without arguments never looks at the body, so neither raw bytes nor an array
  // disturbs it.
  EXPECT_EQ(shown(app.call("get_config_path_cmd", bytes, kNoArguments)), R"("ran")");
  EXPECT_EQ(shown(app.call_json("get_config_path_cmd", "[1,2]", kNoArguments)), R"("ran")");
}

TEST(Binding, ReplyRules) {
  TestApp app;
  // A Status without an error has no value to send, and the reply is null.
  EXPECT_EQ(shown(app.call_json("delete_file_cmd", R"({"path":"/a"})", kNothing)), "null");
  EXPECT_EQ(shown(app.call_json("delete_file_cmd", R"({"path":"/a"})", kRefuse)), "error: Folder is gone");
  // This is the largest unsigned 64-bit value. It has to come through digit for digit, which a
  // detour through a double would not allow.
  EXPECT_EQ(shown(app.call_json("search_cancel_cmd", R"({"generation":18446744073709551615})", kGeneration)),
            "18446744073709551615");
  EXPECT_EQ(shown(app.call_json("search_cancel_cmd", R"({"generation":-1})", kGeneration)),
            "error: invalid args `generation` for command `search_cancel_cmd`: invalid value: integer `-1`, "
            "expected u64");
}

TEST(Binding, UnmanagedStateIsReportedBeforeAnyArgument) {
  TestApp app;
  // The path is wrong as well, but the missing state is what gets reported, so it is read first.
  EXPECT_EQ(shown(app.call_json("get_properties_cmd", R"({"path":5})", kWithStore)),
            "error: state not managed for field `folderStore` on command `get_properties_cmd`. You must call "
            "`.manage()` before using this command");
  auto store = std::make_shared<FakeStore>();
  ASSERT_TRUE(app.app().manage(store));
  // A second value of the same type is refused and the first stays in use, as the call count on
  // store confirms below.
  EXPECT_FALSE(app.app().manage(std::make_shared<FakeStore>()));
  EXPECT_EQ(shown(app.call_json("get_properties_cmd", R"({"path":"/w"})", kWithStore)), R"("/w")");
  EXPECT_EQ(store->calls, 1);
}

TEST(Binding, TaskAnswersFromItsTaskAfterTheBindingReturned) {
  TestApp app;
  auto store = std::make_shared<FakeStore>();
  app.app().manage(store);
  EXPECT_EQ(shown(app.call_json("retire_global_tag_cmd", R"({})", kTaskWithStore)),
            "error: invalid args `path` for command `retire_global_tag_cmd`: command retire_global_tag_cmd missing "
            "required key path");
  // The argument failed, so the function was never entered.
  EXPECT_EQ(store->calls, 0);
  EXPECT_EQ(shown(app.call_json("retire_global_tag_cmd", R"({"path":"/t"})", kTaskWithStore)), R"("/t")");
}

TEST(Binding, AbnormalEndsBecomeMessages) {
  TestApp app;
  // The message is built from the binding's own prefix, "task panicked: " and the text of the
  // exception.
  EXPECT_EQ(shown(app.call_json("stat_file_cmd", R"({"path":"/a"})", kBlocking)),
            "error: Stat file task join error: task panicked: worker died");
  // An inline command has no prefix of its own, so the message names the command instead.
  EXPECT_EQ(shown(app.call_json("explode_cmd", R"({})", kExplode)),
            "error: Command explode_cmd failed: task panicked: disk on fire");
}

// The deadline answers for work still running; work that ends first answers itself, once.
TEST(Binding, LimitedBlockingWorkAnswersOnceWhicheverEndsFirst) {
  TestApp app;
  // Work of 0 ms finishes inside the limit and sends its own result, while 1000 ms exceeds it and
  // the deadline answers instead.
  EXPECT_EQ(shown(app.call_json("slow_cmd", R"({"ms":0})", kLimited)), R"("done")");
  EXPECT_EQ(shown(app.call_json("slow_cmd", R"({"ms":1000})", kLimited)), "error: Slow task timed out.");
  EXPECT_EQ(shown(app.call_json("slow_cmd", R"({"path":"/a"})", kLimitedExplode)),
            "error: Slow task join error: task panicked: worker died");
}

// Delivers a call on an io thread, as the server does, and collects its answer.
void deliver(TestApp& app, const std::string& name, const std::string& body, Binding binding,
             testing::Collected<std::string>& answers) {
  shell::CommandRequest request;
  request.name = name;
  // The parse result is used unchecked, so body must be valid JSON.
  request.body = *json::parse(body);
  request.sender = shell::Sender{&app.app(), "main"};
  // The reply may arrive later and on another thread. It refers to answers, which must therefore
  // outlive the call.
  request.reply = shell::ReplyChannel([&answers](shell::Reply reply) { answers.add(shown(reply)); });
  // A lambda that is not mutable sees its captures as const. Holding the request through a pointer
  // still allows it to be moved into the binding.
  boost::asio::post(app.app().io(), [binding, request = std::make_shared<shell::CommandRequest>(std::move(request))] {
    binding(std::move(*request));
  });
}

TEST(Binding, InlineCommandsStuckOnTheDiskLeaveTheIoThreadsAnswering) {
  Gate gate;
  slow_mount = &gate;
  TestApp app;  // two io threads, two pool threads
  testing::Collected<std::string> stuck_answers;
  testing::Collected<std::string> answers;
  // Four calls meet two pool threads, so two wait at the gate and two wait for a thread. If they
  // ran on the io threads instead, two of them would occupy both and the greeting could not be
  // answered.
  for (int i = 0; i < 4; ++i) deliver(app, "write_text_file_cmd", R"({"path":"/slow"})", kStuck, stuck_answers);
  // Pure commands answer on the io thread even while every pool thread waits.
  deliver(app, "greet", R"({"name":"Ada"})", kPure, answers);
  // Five seconds is an upper bound, and the wait ends as soon as the answer is there.
  EXPECT_TRUE(answers.wait_for_count(1, std::chrono::seconds(5)));
  EXPECT_EQ(answers.items(), std::vector<std::string>{R"("hello Ada")"});
  // No stuck command has answered yet, so the greeting really overtook them. The checks up to here
  // are all EXPECTs, so a failure still reaches open() and releases the waiting threads.
  EXPECT_TRUE(stuck_answers.items().empty());
  gate.open();
  ASSERT_TRUE(stuck_answers.wait_for_count(4, std::chrono::seconds(5)));
  // The four answers are identical, so the order in which they finish does not matter.
  EXPECT_EQ(stuck_answers.items(), std::vector<std::string>(4, R"("/slow")"));
  slow_mount = nullptr;
}

// Everything the arms tell a listener, one line per event: "open handler cmd=… kind=…", "enter run", ….
class SpanLog {
 public:
  // The listener captures this, so it has to be removed before the log goes away. Each log
  // therefore lives in a block of its own.
  explicit SpanLog(trace::Level least = trace::Level::trace) {
    trace::set_subscriber(std::make_shared<trace::Subscriber>([this](const trace::SpanEvent& e) { add(e); }), least);
  }
  ~SpanLog() { trace::set_subscriber(nullptr); }
  // The lines once the run span closed: an arm closes it just after its answer went out.
  std::vector<std::string> lines() {
    // Polls at most 200 times with 10 ms between, about two seconds. After that it returns what
    // has arrived, so a missing close shows up as a failed comparison instead of a hang.
    for (int i = 0; i < 200; ++i) {
      {
        // The lock covers only the look at the last line. Holding it through the sleep would block
        // add() and keep the awaited line out.
        std::scoped_lock lock(mutex_);
        if (!lines_.empty() && lines_.back() == "close run") return lines_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::scoped_lock lock(mutex_);
    return lines_;
  }

 private:
  void add(const trace::SpanEvent& e) {
    // Indexed by the event's kind, so these words must stay in the order of that enum.
    static constexpr const char* kKinds[] = {"open", "enter", "leave", "close"};
    // Keeps what follows the last colon, so "a::run" becomes "run". Without a colon, npos + 1
    // wraps around to 0 and the whole name is kept.
    std::string name(e.name.substr(e.name.rfind(':') + 1));
    std::string line = std::string(kKinds[static_cast<int>(e.kind)]) + " " + name;
    // Only events that carry fields get the target and the values. In the lists expected below,
    // those are the open events.
    if (e.fields) {
      line += std::string(" [") + std::string(e.target) + "]";
      for (const auto& f : *e.fields) line += " " + f.name + "=" + f.value;
    }
    // Events can come from different threads. The line is already built, so the lock is held just
    // for the append.
    std::scoped_lock lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(Binding, EachArmMarksItsArrivalAndCoversItsRunAndEachJsonArgumentWithSpans) {
  TestApp app;
  auto store = std::make_shared<FakeStore>();
  app.app().manage(store);
  {
    SpanLog log;
    EXPECT_EQ(shown(app.call_json("update_property_cmd", R"({"path":"/a","width":2})", kDescribe)),
              R"("/a|<none>|2")");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "open handler [quorex_lib] cmd=update_property_cmd kind=sync loc.line=" +
                                   std::to_string([] {
                                     // The expected loc.line is the command's position in the
                                     // table counted from 1, so the third row gives 3, and 0 means
                                     // not found. Working it out here keeps the test valid when
                                     // rows are added or moved.
                                     const auto t = command_table();
                                     for (std::size_t i = 0; i < t.size(); ++i)
                                       if (t[i].name == "update_property_cmd") return i + 1;
                                     return std::size_t{0};
                                   }()) +
                                   " loc.col=0 is_internal=false",
                               "enter handler", "leave handler", "close handler", "open run [quorex_lib]", "enter run",
                               "open deserialize_arg [quorex::commands::binding] arg=path", "enter deserialize_arg",
                               "leave deserialize_arg", "close deserialize_arg",
                               "open deserialize_arg [quorex::commands::binding] arg=icon", "enter deserialize_arg",
                               "leave deserialize_arg", "close deserialize_arg",
                               "open deserialize_arg [quorex::commands::binding] arg=width", "enter deserialize_arg",
                               "leave deserialize_arg", "close deserialize_arg", "leave run", "close run"}));
  }
  {
    // A task's arrival says "async"; an injected state is read without a span; a failed
    // argument ends the run there.
    SpanLog log;
    EXPECT_TRUE(shown(app.call_json("my_task_cmd", R"({"path":5})", kTaskWithStore)).starts_with("error: invalid"));
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // my_task_cmd has loc.line=0, the value used for a name without a row in the table.
    EXPECT_EQ(lines[0], "open handler [quorex_lib] cmd=my_task_cmd kind=async loc.line=0 loc.col=0 is_internal=false");
    // The first four lines are the open, enter, leave and close of the handler span, so the run
    // starts at index 4. There is no span for the store, and the run still closes after the bad
    // path.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"open run [quorex_lib]", "enter run",
                                        "open deserialize_arg [quorex::commands::binding] arg=path",
                                        "enter deserialize_arg", "leave deserialize_arg", "close deserialize_arg",
                                        "leave run", "close run"}));
  }
  {
    // Heard only from debug up, the argument spans stay silent; nothing at all once nobody listens.
    SpanLog log(trace::Level::debug);
    EXPECT_EQ(shown(app.call_json("retire_global_tag_cmd", R"({"path":"/t"})", kTaskWithStore)), R"("/t")");
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("deserialize_arg"), std::string::npos) << line;
    // Four handler events and four run events remain once the argument spans are filtered out.
    EXPECT_EQ(log.lines().size(), 8u);
  }
  // The log's destructor has removed the listener, so even debug is off, and the command below
  // must answer as before.
  EXPECT_FALSE(trace::enabled(trace::Level::debug));
  EXPECT_EQ(shown(app.call_json("retire_global_tag_cmd", R"({"path":"/t"})", kTaskWithStore)), R"("/t")");
}

}  // namespace
}  // namespace quorex::commands
