/*
 * Checks that the debug event command answers with a refusal and that no event reaches the sink,
 * whatever arguments are accepted.
 */
#include "commands/drive_event_commands.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;

// Counts events sent by either route. The counter is atomic, so an emit from another thread would
// be counted without a data race.
class CountingSink final : public shell::EventSink {
 public:
  void emit_all(const std::string&, const std::string&) override { ++count; }
  void emit_to(const std::string&, const std::string&, const std::string&) override { ++count; }
  std::atomic<int> count = 0;
};

TEST(DebugEmitDrivesChangedCmd, RefusesWhateverItIsGivenAndEmitsNothing) {
  // Declared before the app, which is given a pointer to it, so the sink is destroyed last.
  CountingSink sink;
  testing::TestApp app;
  app.app().set_events(&sink);
  const std::string refusal = "error: debug_emit_drives_changed_cmd is only available in debug builds";
  for (const char* body : {"{}", R"({"reason":"mounted","platform":"linux"})", R"({"reason":null,"platform":null})",
                           R"({"reason":"nonsense","extra":true})"}) {
    EXPECT_EQ(shown(app.call_json("debug_emit_drives_changed_cmd", body)), refusal) << body;
  }
  // A wrongly typed argument is reported instead of the refusal, so decoding comes first. Nulls,
  // unknown reasons and extra keys pass it.
  EXPECT_EQ(shown(app.call_json("debug_emit_drives_changed_cmd", R"({"reason":5})")),
            "error: invalid args `reason` for command `debug_emit_drives_changed_cmd`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(shown(app.call_json("debug_emit_drives_changed_cmd", R"({"platform":[]})")),
            "error: invalid args `platform` for command `debug_emit_drives_changed_cmd`: invalid type: sequence, "
            "expected a string");
  EXPECT_EQ(sink.count, 0);
}

}  // namespace
}  // namespace quorex::commands
