/*
 * Calls the directory commands by name with JSON bodies and checks their replies, the sessions
 * they leave in the runtime state and the frames that windows receive. A session is looked up by
 * canonical path and counts opens and watches until releases and unwatches take them back. Tests
 * of changes attach recorders to the event hub, open a real folder, write a file into it and wait
 * for frames, since those arrive after the write returns.
 */
#include "commands/directory_runtime_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "shell/events.h"
#include "support/collected.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using nlohmann::json;
using testing::shown;

class DirectoryRuntimeCommandsTest : public ::testing::Test {
 protected:
  // The app gets the same state object the fixture holds, so a test can inspect the sessions its
  // commands changed. This has to happen before the first call.
  void SetUp() override { app_.app().manage(state_); }

  // Turns a reply into text that can be compared directly: "null" for an empty result, "error:
  // ..." for a failure, otherwise the JSON.
  std::string call(const std::string& name, const json& body) { return shown(app_.call(name, body)); }

  shell::EventHub& hub() { return dynamic_cast<shell::EventHub&>(app_.app().events()); }

  // Declared before state_, whose initializer builds the runtime's host from this app.
  testing::TestApp app_;
  std::shared_ptr<directory_runtime::DirectoryRuntimeState> state_ =
      std::make_shared<directory_runtime::DirectoryRuntimeState>(directory_runtime_host(app_.app()));
};

// One window's event connection, keeping the frames it is sent.
class FrameRecorder final : public shell::EventConnection {
 public:
  // Parses on arrival, so tests compare values and not key order. The collection can be waited on.
  void send(std::shared_ptr<const std::string> message) override { frames_.add(json::parse(*message)); }
  testing::Collected<json>& frames() { return frames_; }

 private:
  testing::Collected<json> frames_;
};

TEST_F(DirectoryRuntimeCommandsTest, OpenReleaseWatchAndUnwatchThroughTheChannel) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "x";
  // The folder is opened below with a trailing slash, yet the reply's path and the session both
  // use this canonical form.
  const std::string key = std::filesystem::canonical(dir.path()).string();

  // Without "activeWorkspaceRoot" and "force" the open is a plain one.
  const std::string text = call("open_directory_cmd", {{"path", dir.path().string() + "/"}});
  auto opened = json::parse(text);
  EXPECT_EQ(opened.at("path"), key);
  EXPECT_EQ(opened.at("revision"), json({{"filesystemGeneration", 1}}));
  EXPECT_EQ(opened.at("folderUnavailable"), false);
  EXPECT_EQ(opened.at("entries").size(), 1u);
  // Searches the raw text, because json sorts its keys when parsing and the written order would be
  // lost. Position 1 for "path" means it comes straight after the opening brace.
  const auto position = [&](const char* k) { return text.find(std::string("\"") + k + "\":"); };
  EXPECT_EQ(position("path"), 1u);
  EXPECT_LT(position("path"), position("entries"));
  EXPECT_LT(position("entries"), position("revision"));
  EXPECT_LT(position("revision"), position("folderUnavailable"));

  auto forced = json::parse(call("open_directory_cmd", {{"path", key}, {"activeWorkspaceRoot", nullptr}, {"force", true}}));
  EXPECT_EQ(forced.at("entries").size(), 1u);
  EXPECT_EQ(call("watch_directory_cmd", {{"path", key}}), "null");
  // Two opens and one watch make 3; forcing an open still adds to the count.
  EXPECT_EQ(directory_runtime::inspect_session(*state_, key)->watch_count, 3u);

  // Two releases bring the count from 3 to 1, so the session is still there; the unwatch takes the
  // last one and the session goes.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call("release_directory_cmd", {{"path", key}}), "null");
  EXPECT_TRUE(directory_runtime::inspect_session(*state_, key));
  EXPECT_EQ(call("unwatch_directory_cmd", {{"path", key}}), "null");
  EXPECT_FALSE(directory_runtime::inspect_session(*state_, key));
  // With no session left, another unwatch still answers null and not an error.
  EXPECT_EQ(call("unwatch_directory_cmd", {{"path", key}}), "null");
}

TEST_F(DirectoryRuntimeCommandsTest, OpenAnswersTheColumnsOrPackedFormOnlyToACallThatAsksForIt) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "x";
  std::filesystem::create_directory(dir.path() / "b");
  const std::string key = std::filesystem::canonical(dir.path()).string();

  shell::Headers accept;
  // The form of the listing is chosen per call by this header, not by an argument in the body.
  accept.add("Accept", "application/vnd.quorex.listing-columns+json");
  auto columns = json::parse(shown(app_.call("open_directory_cmd", json({{"path", key}}), nullptr, accept)));
  EXPECT_EQ(columns.at("path"), key);
  EXPECT_FALSE(columns.contains("entries"));
  // The count covers both entries, the file a.txt and the folder b.
  EXPECT_EQ(columns.at("entryColumns").at("count"), 2);
  EXPECT_EQ(columns.at("revision"), json({{"filesystemGeneration", 1}}));
  EXPECT_EQ(columns.at("folderUnavailable"), false);
  EXPECT_GT(columns.at("listingVersion").get<std::uint64_t>(), 0u);

  shell::Headers plain;
  plain.add("Accept", "application/json");
  auto entries = json::parse(shown(app_.call("open_directory_cmd", json({{"path", key}}), nullptr, plain)));
  EXPECT_FALSE(entries.contains("entryColumns"));
  EXPECT_FALSE(entries.contains("listingVersion"));
  EXPECT_EQ(entries.at("entries").size(), 2u);

  // The packed form: bytes whose header holds the same members.
  shell::Headers packed_accept;
  packed_accept.add("Accept", "application/vnd.quorex.listing-packed");
  const auto packed = app_.call("open_directory_cmd", json({{"path", key}}), nullptr, packed_accept);
  ASSERT_EQ(packed.kind, shell::Reply::Kind::Bytes) << packed.text;
  // The fixed part takes 20 bytes. The test must stop on a shorter reply, since the reads below
  // index straight into it.
  ASSERT_GE(packed.bytes.size(), 20u);
  EXPECT_EQ(std::string(packed.bytes.begin(), packed.bytes.begin() + 4), "QXLP");
  std::uint32_t count = 0;
  std::uint32_t header_bytes = 0;
  // Copies the number out instead of casting the pointer, which avoids alignment trouble. It is
  // read in the machine's own byte order: the entry count from byte 8, the length of the JSON
  // header from byte 12.
  std::memcpy(&count, packed.bytes.data() + 8, 4);
  std::memcpy(&header_bytes, packed.bytes.data() + 12, 4);
  EXPECT_EQ(count, 2u);
  // The JSON header starts right after the fixed 20 bytes and runs for the length just read;
  // whatever follows it is not examined here.
  const auto header = json::parse(std::string(packed.bytes.begin() + 20, packed.bytes.begin() + 20 + header_bytes));
  EXPECT_EQ(header.at("path"), key);
  EXPECT_EQ(header.at("revision"), columns.at("revision"));
  // Nothing in the folder changed between the opens, so the version is the same in both forms.
  EXPECT_EQ(header.at("listingVersion"), columns.at("listingVersion"));
  EXPECT_EQ(header.at("folderUnavailable"), false);
  EXPECT_EQ(header.at("paths"), json::array());
}

// The runtime reaches the windows through the application's events: only the window that
// opened the folder gets its listing, and a window whose channel closes gives its folders back.
TEST_F(DirectoryRuntimeCommandsTest, ChangesReachTheOpeningWindowsChannelWhichGivesItsFoldersBackWhenItCloses) {
  // Has to be registered before the detach at the end, which relies on it to give the folder back.
  release_directories_when_channels_close(hub(), app_.app());
  auto main_window = std::make_shared<FrameRecorder>();
  auto other_window = std::make_shared<FrameRecorder>();
  // Both windows are connected before the folder is opened, so neither can miss a frame. The call
  // names no window, and the frames below show it counting as "main".
  hub().attach("main", main_window);
  hub().attach("other", other_window);
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();
  ASSERT_EQ(json::parse(call("open_directory_cmd", {{"path", key}})).at("path"), key);

  std::ofstream(dir.path() / "new.txt") << "";
  // The opener is sent two frames for one new file, first the listing and then the plain notice.
  // The 5 seconds are an upper limit, not a fixed delay.
  ASSERT_TRUE(main_window->frames().wait_for_count(2, std::chrono::seconds(5)));
  auto frames = main_window->frames().items();
  EXPECT_EQ(frames[0].at("event"), "directory-change");
  EXPECT_EQ(frames[0].at("payload").at("path"), key);
  EXPECT_EQ(frames[1], json({{"event", "fs-change"}, {"payload", {{"path", key}}}}));
  ASSERT_TRUE(other_window->frames().wait_for_count(1, std::chrono::seconds(5)));
  // Compares the whole list, so a listing sent to the window that did not open the folder would
  // fail here.
  EXPECT_EQ(other_window->frames().items(), std::vector<json>{frames[1]});

  // The folder was opened once, so giving that one back ends the session.
  hub().detach(main_window.get());
  EXPECT_FALSE(directory_runtime::inspect_session(*state_, key));
}

TEST_F(DirectoryRuntimeCommandsTest, AWindowThatOpenedWithColumnsIsSentChangesInThatForm) {
  auto main_window = std::make_shared<FrameRecorder>();
  hub().attach("main", main_window);
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "";
  const std::string key = std::filesystem::canonical(dir.path()).string();
  shell::Headers accept;
  accept.add("Accept", "application/vnd.quorex.listing-columns+json");
  auto opened = json::parse(shown(app_.call("open_directory_cmd", json({{"path", key}}), nullptr, accept)));

  std::ofstream(dir.path() / "new.txt") << "";
  ASSERT_TRUE(main_window->frames().wait_for_count(1, std::chrono::seconds(5)));
  auto change = main_window->frames().items()[0];
  EXPECT_EQ(change.at("event"), "directory-change");
  // The change names the listing version it builds on, here the one this window got when it opened
  // the folder.
  EXPECT_EQ(change.at("payload").at("changesSince"), opened.at("listingVersion"));
  // Only the added file is sent; a.txt was in the opened listing and is not repeated.
  EXPECT_EQ(change.at("payload").at("entryColumns").at("names"), "new.txt");
  EXPECT_FALSE(change.at("payload").contains("entries"));
}

TEST_F(DirectoryRuntimeCommandsTest, ArgumentFailuresNameTheKey) {
  EXPECT_EQ(call("open_directory_cmd", json::object()),
            "error: invalid args `path` for command `open_directory_cmd`: command open_directory_cmd missing required "
            "key path");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // leaves the rest of the message, the reason the number 3 was refused, open.
  EXPECT_EQ(call("release_directory_cmd", {{"path", 3}}).rfind("error: invalid args `path` for command "
                                                                "`release_directory_cmd`: ",
                                                                0),
            0u);
  // The path is valid here, so the message has to name force, the argument that has the wrong
  // type.
  EXPECT_EQ(call("open_directory_cmd", {{"path", "/"}, {"force", "yes"}}).rfind("error: invalid args `force`", 0), 0u);
}

}  // namespace
}  // namespace quorex::commands
