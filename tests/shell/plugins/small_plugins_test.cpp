/*
 * Covers the event, app, OS, dialog and process plug-ins, which are small enough to share a file.
 * Most tests build a fresh harness around one plug-in, send commands and compare the answer text,
 * where JSON strings keep their quotes and an empty result reads "null". The event tests also read
 * the recorded events. The locale tests change the process environment and must put it back, and
 * the exit test has to run in a child process because success ends it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/os_info.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {
namespace {

using testing::EmittedEvent;
using testing::PluginHarness;

class EventNames : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(EventNames, AreCheckedByEveryCommand) {
  PluginHarness harness(make_event_plugin());
  const auto [name, valid] = GetParam();
  for (const char* command : {"emit", "listen", "unlisten"}) {
    const std::string answer = harness.call(command, {{"event", name}});
    // Both directions are checked: a bad name must fail, and a good one must not fail even though
    // no payload or listener id is given.
    EXPECT_EQ(answer.starts_with("error: "), !valid) << command << " " << answer;
    if (!valid) {
      EXPECT_EQ(answer, "error: Invalid event name");
    }
  }
  // Compares whether this particular error came back with whether the name is bad, so any other
  // answer counts as the name being accepted.
  EXPECT_EQ(harness.call("emit_to", {{"event", name}, {"target", "main"}}) == "error: Invalid event name", !valid);
}

// Letters, digits and the signs - / : _ pass. An empty name, a space, a dot and a letter outside
// ASCII do not.
INSTANTIATE_TEST_SUITE_P(Cases, EventNames,
                         ::testing::Values(std::pair{"quorex://file-drop", true}, std::pair{"a_b:c/d-9", true},
                                           std::pair{"", false}, std::pair{"two words", false},
                                           std::pair{"dotted.name", false}, std::pair{"caf\u00e9", false}));

TEST(EventPlugin, EmitsPayloadTextToAllOrToATarget) {
  PluginHarness harness(make_event_plugin());
  // The payload reaches the sink as JSON text. nlohmann's default object sorts its keys, so path
  // and n go in and the text reads {"n":2,"path":"/a"}.
  EXPECT_EQ(harness.call("emit", {{"event", "changed"}, {"payload", {{"path", "/a"}, {"n", 2}}}}), "null");
  EXPECT_EQ(harness.call("emit", {{"event", "bare"}}), "null");
  EXPECT_EQ(harness.call("emit_to", {{"event", "e"}, {"target", "quorex-settings"}, {"payload", 1}}), "null");
  // A target may be a plain label or an object with a kind. A WebviewWindow target uses its label,
  // while Any goes to every window, which the recorder shows as "*".
  EXPECT_EQ(harness.call("emit_to", {{"event", "e"}, {"target", {{"kind", "WebviewWindow"}, {"label", "main"}}}}),
            "null");
  EXPECT_EQ(harness.call("emit_to", {{"event", "e"}, {"target", {{"kind", "Any"}}}}), "null");
  EXPECT_EQ(harness.events().taken(), (std::vector<EmittedEvent>{{"*", "changed", R"({"n":2,"path":"/a"})"},
                                                                 {"*", "bare", "null"},
                                                                 {"quorex-settings", "e", "1"},
                                                                 {"main", "e", "null"},
                                                                 {"*", "e", "null"}}));
  // A number is neither form of target. It runs after the events were taken, so the list above
  // stays free of it.
  EXPECT_EQ(harness.call("emit_to", {{"event", "e"}, {"target", 7}}), "error: invalid value for key target");
}

TEST(EventPlugin, ListenerIdsAreUniqueAndIncreasing) {
  PluginHarness harness(make_event_plugin());
  const auto first = harness.value("listen", {{"event", "a"}}).get<std::uint64_t>();
  const auto second = harness.value("listen", {{"event", "a"}}).get<std::uint64_t>();
  // Both listeners use the same event name, which shows that ids are counted per registration and
  // not per name.
  EXPECT_LT(first, second);
  EXPECT_EQ(harness.call("unlisten", {{"event", "a"}, {"eventId", first}}), "null");
}

TEST(AppPlugin, AnswersFromTheStartupIdentity) {
  PluginHarness harness(make_app_plugin());
  // Set after the plug-in was built, so the answers prove that the identity is read at the time of
  // the call.
  harness.context().identity = AppIdentity{"Name X", "3.4.5", "org.example.x", "", {}};
  EXPECT_EQ(harness.call("name"), R"("Name X")");
  EXPECT_EQ(harness.call("version"), R"("3.4.5")");
  EXPECT_EQ(harness.call("shell_version"), R"("3.4.5")");
  EXPECT_EQ(harness.call("identifier"), R"("org.example.x")");
  EXPECT_EQ(harness.call("bundle_type"), "null");
  EXPECT_EQ(harness.call("supports_multiple_windows"), "true");
  EXPECT_EQ(harness.call("hide"), "<not handled>");
}

TEST(OsInfo, PosixLocalesBecomeLanguageTags) {
  // The part from the first dot or at sign is dropped and the underscore becomes a hyphen:
  // pt_BR.ISO-8859-1@x gives pt_BR and then pt-BR. C and POSIX name no language, with or without
  // an encoding, so they give no tag.
  const std::pair<const char*, const char*> cases[] = {{"en_US.UTF-8", "en-US"},
                                                       {"de_DE@euro", "de-DE"},
                                                       {"pt_BR.ISO-8859-1@x", "pt-BR"},
                                                       {"fr", "fr"},
                                                       {"C", nullptr},
                                                       {"POSIX", nullptr},
                                                       {"C.UTF-8", nullptr},
                                                       {"", nullptr}};
  for (const auto& [locale, tag] : cases) {
    auto converted = platform::posix_locale_to_bcp47(locale);
    if (tag == nullptr) {
      EXPECT_FALSE(converted) << locale;
    } else {
      EXPECT_EQ(converted.value_or("<none>"), tag) << locale;
    }
  }
}

TEST(OsPlugin, LocaleFollowsTheEnvironmentWithLcAllFirst) {
  PluginHarness harness(make_os_plugin());
  const char* saved_all = std::getenv("LC_ALL");
  // Copied into a string because the pointer from getenv may stop being valid once setenv changes
  // the variable.
  const std::string saved = saved_all ? saved_all : "";
  ::setenv("LC_ALL", "sv_SE.UTF-8", 1);
  EXPECT_EQ(harness.call("locale"), R"("sv-SE")");
  ::setenv("LC_ALL", "C", 1);
  // LC_ALL set to C ends the search with no language; the answer is null and does not fall back to
  // other variables.
  EXPECT_EQ(harness.call("locale"), "null");
  // A variable that was unset is removed again rather than set to empty text, so later tests see
  // the same environment as before.
  if (saved_all) {
    ::setenv("LC_ALL", saved.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  // These answers hold for a Linux build; another platform would need its own values.
  EXPECT_EQ(harness.call("platform"), R"("linux")");
  EXPECT_EQ(harness.call("family"), R"("unix")");
  EXPECT_EQ(harness.call("exe_extension"), R"("")");
  EXPECT_NE(harness.call("version"), R"("")");
}

TEST(DialogPlugin, RefusesWithoutADisplay) {
  PluginHarness harness(make_dialog_plugin());
  EXPECT_EQ(harness.call("message", {{"message", "Delete 3 files?"}, {"buttons", "OkCancel"}}),
            "error: Dialogs need a window display");
  // The refusal comes first even though no file type or folder is given, so callers without a
  // display always see the same message for these commands.
  EXPECT_EQ(harness.call("open", {{"multiple", true}}), "error: Dialogs need a window display");
  EXPECT_EQ(harness.call("save"), "error: Dialogs need a window display");
  EXPECT_EQ(harness.call("ask"), "<not handled>");
}

TEST(ProcessPluginDeathTest, ExitAnswersFirstThenEndsWithTheCode) {
  // The threadsafe style starts the test program anew for the child instead of only forking. The
  // harness starts pool threads, and a plain fork copies just the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's exit code tells what happened: 7 is the plug-in's own exit, 90 means that the call
  // was not answered with null first, and 91 that the process was still alive ten seconds after
  // the answer.
  EXPECT_EXIT(
      {
        PluginHarness harness(make_process_plugin());
        if (harness.call("exit", {{"code", 7}}) != "null") std::_Exit(90);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(91);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace quorex::shell
