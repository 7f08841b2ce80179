#include "lib/pending_opens.h"

#include <gtest/gtest.h>

#include "capture_host/pending_capture_open.h"
#include "support/home_env.h"
#include "support/test_app.h"

namespace quorex::pending_opens {
namespace {

struct ArgCase {
  std::string argument;
  std::optional<std::string> path;
};

class OpenArgument : public ::testing::TestWithParam<ArgCase> {};

TEST_P(OpenArgument, BecomesAPathOrNothing) { EXPECT_EQ(os_open_arg_to_path(GetParam().argument), GetParam().path); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenArgument,
    ::testing::Values(ArgCase{"/home/ada/notes.md", "/home/ada/notes.md"}, ArgCase{"  /x/y  ", "/x/y"},
                      ArgCase{"\xE2\x80\x83/x\t", "/x"}, ArgCase{"   ", std::nullopt}, ArgCase{"", std::nullopt},
                      ArgCase{"relative/file.txt", "relative/file.txt"},
                      ArgCase{"file:///home/ada/a%20b.md", "/home/ada/a b.md"},
                      ArgCase{"file://localhost/home/ada/x.md", "/home/ada/x.md"},
                      ArgCase{"FILE:///tmp/x", "/tmp/x"}, ArgCase{"file://server/share/x.md", std::nullopt},
                      ArgCase{"file:///tmp/%FF", std::nullopt}, ArgCase{"file:///tmp/a%2Fb", std::nullopt},
                      ArgCase{"https://example.com/x", std::nullopt}, ArgCase{"C:\\Docs\\a.md", "C:\\Docs\\a.md"},
                      ArgCase{"D:/x.txt", "D:/x.txt"}));

TEST(PendingOpens, ArgumentsSkipTheProgramAndOptions) {
  EXPECT_EQ(args_to_paths({"/usr/bin/quorex", "--serve", "/a", "-x", "", "b", "https://x.y"}),
            (std::vector<std::string>{"/a", "b"}));
}

TEST(PendingOpens, SecondStartQueuesFocusesAndTellsThePages) {
  testing::TestApp app;
  (void)take_pending_os_open_paths();
  forward_second_instance_open(app.app(), {"quorex", "--flag"});
  EXPECT_TRUE(take_pending_os_open_paths().empty());

  // Only the settings window is open: the paths wait, no window is touched.
  ASSERT_TRUE(app.windows().create(shell::WindowOptions{.label = "quorex-settings"}));
  forward_second_instance_open(app.app(), {"quorex", "/x"});
  EXPECT_EQ(take_pending_os_open_paths(), (std::vector<std::string>{"/x"}));
}

// A start without arguments brings the main window forward only while a capture open waits.
TEST(PendingOpens, SecondStartWithoutArgumentsShowsTheMainWindowForAWaitingCaptureOpen) {
  testing::HomeEnv env;
  testing::TestApp app;
  ASSERT_TRUE(app.windows().create(shell::WindowOptions{.label = "main"}));
  std::vector<std::string> requests;
  app.windows().set_hooks({.shown = [&](const std::string& label) { requests.push_back("show " + label); },
                           .focused = [&](const std::string& label) { requests.push_back("focus " + label); }});

  forward_second_instance_open(app.app(), {"quorex"});
  EXPECT_TRUE(requests.empty());

  ASSERT_TRUE(capture_host::write_pending_capture_open({"f1", "m1", "/w/Note.md"}));
  forward_second_instance_open(app.app(), {"quorex"});
  EXPECT_EQ(requests, (std::vector<std::string>{"show main", "focus main"}));
  EXPECT_TRUE(take_pending_os_open_paths().empty());
}

}  // namespace
}  // namespace quorex::pending_opens
