#include "lib/capture_host_mode.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/run_program.h"
#include "support/home_env.h"
#include "support/native_frame.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;

using testing::native_frame;

class CaptureHostMode : public ::testing::Test {
 protected:
  void SetUp() override { env.use_temporary_user_home(); }

  platform::ProgramOutput host(std::string input) {
    platform::RunOptions options;
    options.input = std::move(input);
    options.limit = std::chrono::seconds(20);
    auto ran = platform::run_program(QUOREX_BINARY, {"--capture-host", "chrome-extension://x/"}, options);
    EXPECT_TRUE(ran) << ran.error().text;
    return ran ? *ran : platform::ProgramOutput{};
  }

  testing::HomeEnv env;
};

TEST_F(CaptureHostMode, AnswersFramesInOrderAndEndsWithTheInput) {
  auto empty = host("");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_TRUE(fs::exists(env.home() / "data" / "profile.db"));
  EXPECT_TRUE(fs::exists(env.home() / "bin" / "quorex-capture-host"));

  auto served = host(native_frame(R"({"v":1,"id":"a","op":"ping"})") + native_frame(R"([1,"b","listDestinations"])"));
  EXPECT_EQ(served.exit_code, 0) << served.err;
  EXPECT_EQ(served.out, native_frame(R"({"v":1,"id":"a","ok":true,"data":{"app":"quorex","protocol":1}})") +
                            native_frame(R"({"v":1,"id":"b","ok":true,"data":[]})"));
}

TEST_F(CaptureHostMode, BadInputEndsTheHostWithItsTextAndNothingWritten) {
  struct Case {
    std::string input;
    std::string err;
  };
  const std::vector<Case> cases = {
      {std::string("\0\0\0\0", 4), "Capture host failed: native message length 0 is invalid\n"},
      {native_frame(R"({"v":1,"id":"a","op":"ping"})").substr(0, 9),
       "Capture host failed: failed to read native message: input ended after 5 of 28 bytes\n"},
      {native_frame(R"({"v":1,"id":"a","op":"Ping"})"),
       "Capture host failed: native message is not valid JSON: unknown variant `Ping`, expected one of `ping`, "
       "`listDestinations`, `getDestination`, `write`, `open` at line 1 column 27\n"},
  };
  for (const auto& c : cases) {
    auto ended = host(c.input);
    EXPECT_EQ(ended.exit_code, 1);
    EXPECT_EQ(ended.err, c.err);
    EXPECT_EQ(ended.out, "");
  }
  // An answered request stays answered when a later one is unreadable.
  auto partly = host(native_frame(R"({"v":1,"id":"a","op":"ping"})") + native_frame("{"));
  EXPECT_EQ(partly.exit_code, 1);
  EXPECT_EQ(partly.out, native_frame(R"({"v":1,"id":"a","ok":true,"data":{"app":"quorex","protocol":1}})"));
}

TEST_F(CaptureHostMode, AnUnusableHomeEndsTheHostBeforeAnyRead) {
  std::ofstream(env.root() / "file") << "x";
  ::setenv("QUOREX_HOME", (env.root() / "file").c_str(), 1);
  auto ended = host(native_frame(R"({"v":1,"id":"a","op":"ping"})"));
  EXPECT_EQ(ended.exit_code, 1);
  EXPECT_EQ(ended.err.rfind("Capture host failed: ", 0), 0u) << ended.err;
  EXPECT_EQ(ended.out, "");
}

}  // namespace
}  // namespace quorex::lib
