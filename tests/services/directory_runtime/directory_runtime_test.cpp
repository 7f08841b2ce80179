#include "services/directory_runtime/directory_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/events.h"
#include "support/collected.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::directory_runtime {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The frames one window's event connection receives.
class EventRecorder final : public shell::EventConnection {
 public:
  void send(std::shared_ptr<const std::string> message) override { frames_.add(json::parse(*message)); }

  // Waits for the n-th frame (counted from 0) and returns all frames so far.
  std::vector<json> wait_for_frames(std::size_t count, std::chrono::milliseconds limit = 5s) {
    frames_.wait_for_count(count, limit);
    return frames_.items();
  }

  std::vector<json> frames() { return frames_.items(); }

 private:
  testing::Collected<json> frames_;
};

std::vector<std::string> names_of(const json& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.at("name").get<std::string>());
  return names;
}

std::vector<std::string> kinds_of(const json& evidence) {
  std::vector<std::string> kinds;
  for (const auto& event : evidence) kinds.push_back(event.at("kind").get<std::string>());
  return kinds;
}

void write_file(const std::filesystem::path& path, std::string_view text = "") { std::ofstream(path) << text; }

class DirectoryRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { install({}); }

  void install(RuntimeOptions options) {
    state_ = std::make_shared<DirectoryRuntimeState>(std::move(options));
    recorder_ = std::make_shared<EventRecorder>();
    hub().attach("main", recorder_);
  }

  shell::EventHub& hub() { return dynamic_cast<shell::EventHub&>(app_.app().events()); }

  DirectoryOpenResult open(const std::filesystem::path& path, bool force = false, const std::string& window = "main") {
    auto opened = open_directory_session(*state_, app_.app(), window, path.string(), std::nullopt, force);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? *opened : DirectoryOpenResult{};
  }

  // The next "directory-change" after `seen` frames, and the "fs-change" that follows it.
  json next_change(std::size_t& seen) {
    auto frames = recorder_->wait_for_frames(seen + 2);
    if (frames.size() < seen + 2) {
      ADD_FAILURE() << "no change event after " << seen << " frames";
      return json::object();
    }
    const json change = frames[seen];
    EXPECT_EQ(change.at("event"), "directory-change");
    EXPECT_EQ(frames[seen + 1].at("event"), "fs-change");
    EXPECT_EQ(frames[seen + 1].at("payload"), json({{"path", change.at("payload").at("path")}}));
    seen += 2;
    return change.at("payload");
  }

  testing::TestApp app_;
  std::shared_ptr<DirectoryRuntimeState> state_;
  std::shared_ptr<EventRecorder> recorder_;
};

TEST_F(DirectoryRuntimeTest, OpenListsTheFolderUnderItsCanonicalPathAndKeepsGenerationOne) {
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string canonical = std::filesystem::canonical(dir.path()).string();

  auto first = open(dir.path());
  EXPECT_EQ(first.path, canonical);
  EXPECT_FALSE(first.folder_unavailable);
  EXPECT_EQ(first.revision.filesystem_generation, 1u);
  std::vector<std::string> names;
  for (const auto& entry : first.entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));

  // Other spellings reach the same session, answered from it.
  for (const std::string spelling : {dir.path().string() + "/", "  " + dir.path().string() + "\t",
                                     (dir.path() / "sub" / "..").string()}) {
    auto again = open(spelling);
    EXPECT_EQ(again.path, canonical) << spelling;
    EXPECT_EQ(again.revision.filesystem_generation, 1u);
    EXPECT_EQ(again.entries.size(), 2u);
  }
  EXPECT_EQ(inspect_session(*state_, canonical)->watch_count, 4u);
}

TEST_F(DirectoryRuntimeTest, MissingFolderAnswersUnavailableWithoutWatcher) {
  testing::TempDir dir;
  const std::string missing = (dir.path() / "gone").string();
  auto opened = open(missing + "//");
  EXPECT_EQ(opened.path, missing);
  EXPECT_TRUE(opened.folder_unavailable);
  EXPECT_TRUE(opened.entries.empty());
  EXPECT_EQ(opened.revision.filesystem_generation, 1u);
  auto session = inspect_session(*state_, missing);
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->watched);
  EXPECT_EQ(normalize_directory_path(" \t "), "");
  EXPECT_EQ(normalize_directory_path("/no/such/folder/\\/"), "/no/such/folder");
}

TEST_F(DirectoryRuntimeTest, ConcurrentOpensOfOneFolderReadItOnce) {
  auto calls = std::make_shared<std::atomic_int>(0);
  RuntimeOptions options;
  auto system = system_directory_reader();
  options.reader.entry = system.entry;
  options.reader.list = [calls, list = system.list](const auto& folder, const auto& root, const auto& roots) {
    ++*calls;
    std::this_thread::sleep_for(200ms);
    return list(folder, root, roots);
  };
  install(options);
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");

  auto second = std::async(std::launch::async, [&] { return open(dir.path(), false, "other"); });
  auto first = open(dir.path());
  auto joined = second.get();
  EXPECT_EQ(calls->load(), 1);
  ASSERT_EQ(first.entries.size(), 1u);
  ASSERT_EQ(joined.entries.size(), 1u);
  EXPECT_EQ(joined.entries[0].path, first.entries[0].path);
  EXPECT_FALSE(joined.folder_unavailable);
}

TEST_F(DirectoryRuntimeTest, FolderThatOutlastsTheReadLimitIsUnavailableUntilAForcedOpen) {
  auto calls = std::make_shared<std::atomic_int>(0);
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  RuntimeOptions options;
  options.read_limit = 300ms;
  options.reader = system_directory_reader();
  options.reader.list = [calls, released, list = options.reader.list](const auto& folder, const auto& root,
                                                                      const auto& roots) {
    if (++*calls == 1) released.wait();
    return list(folder, root, roots);
  };
  install(options);
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");

  const auto started = std::chrono::steady_clock::now();
  auto slow = open(dir.path());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_TRUE(slow.folder_unavailable);
  EXPECT_TRUE(slow.entries.empty());
  EXPECT_FALSE(inspect_session(*state_, dir.path().string())->watched);

  auto again = open(dir.path());
  EXPECT_TRUE(again.folder_unavailable);
  EXPECT_EQ(calls->load(), 1);

  release->set_value();
  auto forced = open(dir.path(), true);
  EXPECT_EQ(calls->load(), 2);
  EXPECT_FALSE(forced.folder_unavailable);
  EXPECT_EQ(forced.entries.size(), 1u);
  EXPECT_TRUE(inspect_session(*state_, dir.path().string())->watched);
}

TEST_F(DirectoryRuntimeTest, ChangesOnDiskArePushedAsOneEventPairPerQuietBurst) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  write_file(root / "keep.txt");
  open(root);
  std::size_t seen = 0;

  write_file(root / "new.txt");
  auto created = next_change(seen);
  EXPECT_EQ(created.at("path"), root.string());
  EXPECT_EQ(created.at("revision"), json({{"filesystemGeneration", 2}}));
  EXPECT_EQ(kinds_of(created.at("evidence"))[0], "create");
  EXPECT_EQ(created.at("evidence")[0].at("path"), (root / "new.txt").string());
  EXPECT_EQ(names_of(created.at("entries")).back(), "new.txt");
  EXPECT_EQ(created.at("folderUnavailable"), false);

  write_file(root / "keep.txt", "more");
  auto touched = next_change(seen);
  EXPECT_EQ(touched.at("revision").at("filesystemGeneration"), 3);
  EXPECT_EQ(kinds_of(touched.at("evidence")).front(), "content-change");
  for (const auto& entry : touched.at("entries")) {
    if (entry.at("name") == "keep.txt") EXPECT_EQ(entry.at("size"), 4);
  }

  std::filesystem::rename(root / "new.txt", root / "renamed.txt");
  auto renamed = next_change(seen);
  EXPECT_EQ(renamed.at("evidence"), json::parse(R"([{"kind":"rename","fromPath":")" + (root / "new.txt").string() +
                                                R"(","toPath":")" + (root / "renamed.txt").string() + R"("}])"));
  auto after_rename = names_of(renamed.at("entries"));
  EXPECT_EQ(std::count(after_rename.begin(), after_rename.end(), "new.txt"), 0);
  EXPECT_EQ(after_rename.back(), "renamed.txt");

  std::filesystem::remove(root / "renamed.txt");
  auto removed = next_change(seen);
  EXPECT_EQ(kinds_of(removed.at("evidence")), std::vector<std::string>{"remove"});
  EXPECT_EQ(names_of(removed.at("entries")), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(removed.at("revision").at("filesystemGeneration"), 5);

  // Ten creations in a burst: one refresh, generation raised by exactly one.
  for (int i = 0; i < 10; ++i) write_file(root / ("burst-" + std::to_string(i)));
  auto burst = next_change(seen);
  EXPECT_EQ(kinds_of(burst.at("evidence")), std::vector<std::string>(10, "create"));
  EXPECT_EQ(burst.at("revision").at("filesystemGeneration"), 6);
  EXPECT_EQ(burst.at("entries").size(), 11u);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder_->frames().size(), seen);
}

TEST_F(DirectoryRuntimeTest, DeletedFolderBecomesUnavailableAndAForcedOpenAfterRecreationRecovers) {
  testing::TempDir dir;
  const auto folder = std::filesystem::canonical(dir.path()) / "watched";
  std::filesystem::create_directory(folder);
  write_file(folder / "a.txt");
  open(folder);
  std::size_t seen = 0;

  std::filesystem::remove_all(folder);
  json gone;
  // The child's removal may come in its own refresh before the folder's.
  for (int i = 0; i < 3 && !gone.contains("folderUnavailable"); ++i) {
    auto change = next_change(seen);
    if (change.value("folderUnavailable", false)) gone = change;
  }
  ASSERT_TRUE(gone.contains("folderUnavailable"));
  EXPECT_TRUE(gone.at("entries").empty());
  auto kinds = kinds_of(gone.at("evidence"));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "root-gone"), kinds.end());

  std::filesystem::create_directory(folder);
  auto reopened = open(folder, true);
  EXPECT_FALSE(reopened.folder_unavailable);
  EXPECT_GT(reopened.revision.filesystem_generation, 1u);

  // The folder made anew is watched again.
  write_file(folder / "b.txt");
  auto heard = next_change(seen);
  EXPECT_EQ(heard.at("folderUnavailable"), false);
  EXPECT_EQ(names_of(heard.at("entries")), std::vector<std::string>{"b.txt"});
}

TEST_F(DirectoryRuntimeTest, ReferencesAreCountedPerWindowAndDroppedWithTheWindowsChannel) {
  release_directories_when_channels_close(hub(), app_.app());
  app_.app().manage(state_);
  auto second_window = std::make_shared<EventRecorder>();
  hub().attach("second", second_window);
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();

  open(dir.path(), false, "main");
  open(dir.path(), true, "main");
  open(dir.path(), false, "second");
  ASSERT_TRUE(watch_directory(*state_, app_.app(), "second", key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 4u);

  // A window cannot give back references it does not hold.
  ASSERT_TRUE(unwatch_directory(*state_, "third", key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 4u);

  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 2u);

  // The other window still hears about changes.
  std::size_t seen = 0;
  write_file(dir.path() / "late.txt");
  EXPECT_EQ(next_change(seen).at("evidence")[0].at("kind"), "create");
  EXPECT_EQ(second_window->wait_for_frames(2).size(), 2u);

  hub().detach(second_window.get());
  EXPECT_FALSE(inspect_session(*state_, key));

  // Gone for good: no watcher reports this one.
  write_file(dir.path() / "unheard.txt");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder_->frames().size(), seen);
}

TEST_F(DirectoryRuntimeTest, WatchThenReleaseKeepsTheSessionUntilTheLastReference) {
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));  // never opened: nothing changes
  EXPECT_FALSE(inspect_session(*state_, key));

  open(dir.path());
  ASSERT_TRUE(watch_directory(*state_, app_.app(), "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  auto kept = inspect_session(*state_, key);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->watch_count, 1u);
  EXPECT_TRUE(kept->watched);
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_FALSE(inspect_session(*state_, key));
}

TEST_F(DirectoryRuntimeTest, AWatchedFolderOpenedAfterAChangeAnswersItsWholeListing) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  write_file(root / "old.txt");
  ASSERT_TRUE(watch_directory(*state_, app_.app(), "main", root.string()));
  std::size_t seen = 0;
  write_file(root / "new.txt");
  auto change = next_change(seen);
  EXPECT_EQ(change.at("entries").size(), 2u);

  auto opened = open(root);
  EXPECT_EQ(opened.entries.size(), 2u);
}

TEST_F(DirectoryRuntimeTest, WatchingAFileFailsWithTheWatcherText) {
  testing::TempDir dir;
  write_file(dir.path() / "plain");
  const std::string key = std::filesystem::canonical(dir.path() / "plain").string();
  auto watched = watch_directory(*state_, app_.app(), "main", key);
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.error(), "Failed to watch path '" + key + "': Not a directory (os error 20)");
}

}  // namespace
}  // namespace quorex::directory_runtime
