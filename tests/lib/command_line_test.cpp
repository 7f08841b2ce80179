#include "lib/command_line.h"

#include <gtest/gtest.h>

#include "platform/run_program.h"
#include "support/home_env.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, HelpAndVersionWinOverEveryOtherArgument) {
  struct Case {
    std::vector<std::string> args;
    RunMode mode;
  };
  const std::vector<Case> cases = {
      {{"quorex", "--help"}, RunMode::Help},
      {{"quorex", "-h"}, RunMode::Help},
      {{"quorex", "--serve", "/tmp", "--version"}, RunMode::Version},
      {{"quorex", "--port", "nope", "--help"}, RunMode::Help},
      {{"quorex", "--serve"}, RunMode::Serve},
      {{"--help"}, RunMode::Window},  // the program's own path is no option
      {{"quorex", "--capture-host", "--help"}, RunMode::CaptureHost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto line = parse_command_line(c.args);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.error, "");
  }
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutStartingTheProgram) {
  testing::HomeEnv env;
  env.use_temporary_user_home();
  platform::RunOptions options;
  options.limit = std::chrono::seconds(20);
  auto version = platform::run_program(QUOREX_BINARY, {"--version"}, options);
  ASSERT_TRUE(version) << version.error().text;
  EXPECT_EQ(version->exit_code, 0);
  EXPECT_EQ(version->out, std::string("Quorex ") + QUOREX_VERSION + "\n");
  auto help = platform::run_program(QUOREX_BINARY, {"--serve", "--help"}, options);
  ASSERT_TRUE(help) << help.error().text;
  EXPECT_EQ(help->exit_code, 0);
  EXPECT_EQ(help->out, usage_text());
  EXPECT_EQ(help->err, "");
  EXPECT_FALSE(fs::exists(env.home() / "data")) << "the home was laid out";
}

}  // namespace
}  // namespace quorex::lib
