/*
 * Writes a pending capture open through capture_host and takes it back through the command
 * channel, which answers the stored record once and null afterwards.
 */
#include "commands/intake_commands.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture_host/pending_capture_open.h"
#include "support/home_env.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;

TEST(TakePendingCaptureOpenCmd, AnswersCompactJsonThenNullAndReportsAnInvalidFile) {
  testing::HomeEnv env;
  testing::TestApp app;
  EXPECT_EQ(shown(app.call_json("take_pending_capture_open_cmd", "{}")), "null");

  // The empty memberId must come back as "" and not be dropped or turned into null.
  ASSERT_TRUE(capture_host::write_pending_capture_open({"f", "", "/a b"}));
  EXPECT_EQ(shown(app.call_json("take_pending_capture_open_cmd", R"({"ignored":1})")),
            R"({"folderId":"f","memberId":"","path":"/a b"})");
  EXPECT_EQ(shown(app.call_json("take_pending_capture_open_cmd", "{}")), "null");

  // A lone brace is cut-off JSON; only the message's fixed beginning is compared.
  std::ofstream(env.home() / "state" / "pending-capture-open.json") << "{";
  EXPECT_THAT(shown(app.call_json("take_pending_capture_open_cmd", "{}")),
              ::testing::StartsWith("error: pending capture open is invalid: "));
}

}  // namespace
}  // namespace quorex::commands
