#include "commands/command_table.h"

#include <gtest/gtest.h>

#include "lib/pending_opens.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;
using testing::TestApp;

TEST(CommandTable, NamesAreUniqueAndWellFormed) {
  for (const auto& entry : command_table()) {
    EXPECT_GE(entry.name.size(), 5u) << entry.name;
    EXPECT_LE(entry.name.size(), 39u) << entry.name;
    EXPECT_TRUE(entry.name.ends_with("_cmd") || entry.name == "greet" || entry.name == "read_directory") << entry.name;
    EXPECT_EQ(find_command(entry.name), entry.binding) << entry.name;
  }
}

TEST(CommandTable, LookupIsExact) {
  EXPECT_NE(find_command("greet"), nullptr);
  EXPECT_NE(find_command("is_linux_cmd"), nullptr);
  for (const char* name : {"greet_cmd", "Greet", "gree", "greet ", " greet", "", "is_linux_cmdx", "IS_LINUX_CMD",
                           "plugin:window|close", "not_a_command"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

TEST(CommandTable, UnknownNameIsLeftUnansweredForTheShell) {
  TestApp app;
  EXPECT_EQ(shown(app.call("greet_cmd", json::Value::object())), "error: <not found>");
  EXPECT_EQ(shown(app.call("plugin:window|close", json::Value::object())), "error: <not found>");
}

struct CommandCase {
  std::string name;
  std::string body;
  std::string expected;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, Answer) {
  TestApp app;
  EXPECT_EQ(shown(app.call_json(GetParam().name, GetParam().body)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Skeleton, Commands,
    ::testing::Values(
        CommandCase{"greet", R"({"name":"Ada"})", R"("Hello, Ada! You've been greeted from C++!")"},
        CommandCase{"greet", R"({"name":""})", R"("Hello, ! You've been greeted from C++!")"},
        CommandCase{"greet", R"({})",
                    "error: invalid args `name` for command `greet`: command greet missing required key name"},
        CommandCase{"greet", R"({"name":5})",
                    "error: invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
        CommandCase{"is_linux_cmd", R"({"x":1})", "true"},
        CommandCase{"is_macos_cmd", R"({})", "false"},
        CommandCase{"get_app_version_cmd", R"({})", R"("0.1.12")"},
        CommandCase{"get_full_disk_access_status_cmd", R"({"a":[1]})", R"({"granted":true})"},
        CommandCase{"get_migration_diagnostics_cmd", R"({"a":1})", "[]"},
        CommandCase{"has_main_window_cmd", R"({})", "false"},
        CommandCase{"get_supported_plugin_api_version_cmd", R"({})", R"("1.0.0")"},
        CommandCase{"debug_socket_reply_cmd", R"({"id":"a","payload":"b"})", "null"},
        CommandCase{"debug_socket_reply_cmd", R"({})",
                    "error: invalid args `id` for command `debug_socket_reply_cmd`: command debug_socket_reply_cmd "
                    "missing required key id"},
        CommandCase{"get_author_project_root_cmd", R"({})",
                    "error: Author project root is only available in debug builds"},
        CommandCase{"resolve_author_path_cmd", R"({"root":"","relative":""})",
                    "error: Author path resolution is only available in debug builds"},
        CommandCase{"resolve_author_path_cmd", R"({"relative":"x"})",
                    "error: invalid args `root` for command `resolve_author_path_cmd`: command "
                    "resolve_author_path_cmd missing required key root"},
        CommandCase{"reload_main_window_cmd", R"({})", "error: Reload main window is only available in debug builds"},
        CommandCase{"open_author_window_cmd", R"({})", "error: Content author is only available in debug builds"}));

TEST(CommandTable, PendingOpensAreTakenOnce) {
  TestApp app;
  pending_opens::queue_pending_os_open_paths({"/a b/c.md", "/a b/c.md", "rel"});
  EXPECT_EQ(shown(app.call_json("take_pending_os_open_cmd", "{}")), R"(["/a b/c.md","/a b/c.md","rel"])");
  EXPECT_EQ(shown(app.call_json("take_pending_os_open_cmd", "{}")), "[]");
}

TEST(CommandTable, SystemFontsAnswerAList) {
  TestApp app;
  auto reply = app.call_json("get_system_fonts_cmd", "{}");
  ASSERT_EQ(reply.kind, shell::Reply::Kind::Json);
  EXPECT_TRUE(reply.text.starts_with("[") && reply.text.ends_with("]")) << reply.text;
}

}  // namespace
}  // namespace quorex::commands
