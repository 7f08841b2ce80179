/*
 * Runs the directory runtime against folders on disk: opening, watching and releasing them, and
 * the events that follow a change. The runtime under test sends its events to a recording sink as
 * lines of text, which small helpers parse back into window, name and payload. Several tests first
 * install a reader that counts, delays, blocks or fails, then open a folder, write to it and wait
 * for the refresh. Sessions are looked up by path, and a test that follows events in order keeps a
 * position in the sink's record, which next_change moves forward.
 */
#include "services/directory_runtime/directory_runtime.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "folder_store/folder_availability.h"
#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/registered_folders.h"
#include "support/collected.h"
#include "support/home_env.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace quorex::directory_runtime {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One event as the sink recorded it: the window it went to (empty: every window), its name
// and its payload.
struct Sent {
  std::string window;
  std::string event;
  json payload;
};

// Takes "main: directory-change {...}" or "fs-change {...}". A first word that ends in a colon is
// the window and the next word the event; otherwise the first word is already the event and the
// window stays empty. Everything after the event's name goes to the parser as it is, so spaces
// inside the payload do no harm.
Sent parse_sent(const std::string& line) {
  Sent sent;
  std::string_view rest = line;
  const auto word = [&rest] {
    const auto space = rest.find(' ');
    std::string taken(rest.substr(0, space));
    // Without a space left, find gives npos and the word is all that remains, so rest is emptied.
    // Adding 1 to npos would wrap round to 0 and leave the word in place to be read again.
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    return taken;
  };
  sent.event = word();
  if (sent.event.ends_with(':')) {
    sent.window = sent.event.substr(0, sent.event.size() - 1);
    sent.event = word();
  }
  sent.payload = json::parse(rest);
  return sent;
}

std::vector<Sent> parse_all(const std::vector<std::string>& lines) {
  std::vector<Sent> sent;
  for (const auto& line : lines) sent.push_back(parse_sent(line));
  return sent;
}

std::vector<std::string> names_of(const json& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.at("name").get<std::string>());
  return names;
}

// Needs a payload with "entries", since at() throws when the key is absent.
bool lists(const json& payload, const std::string& name) {
  auto names = names_of(payload.at("entries"));
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> kinds_of(const json& evidence) {
  std::vector<std::string> kinds;
  for (const auto& event : evidence) kinds.push_back(event.at("kind").get<std::string>());
  return kinds;
}

void write_file(const std::filesystem::path& path, std::string_view text = "") { std::ofstream(path) << text; }

// The inotify instances this process holds.
int inotify_instances() {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be closed between listing and reading its link, for instance the one the
    // iteration itself uses. The error then yields an empty path, which does not match, instead of
    // an exception that ends the test.
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error).string() == "anon_inode:inotify") ++count;
  }
  return count;
}

// A gate a reader waits at, and the sign that it got there.
struct Gate {
  // The futures below are made from these promises by member initializers, which run in order of
  // declaration, so each promise has to stand before its future. They are shared futures because
  // several threads may wait on them.
  std::promise<void> reached_promise;
  std::shared_future<void> reached = reached_promise.get_future().share();
  std::promise<void> open_promise;
  std::shared_future<void> opened = open_promise.get_future().share();
  std::atomic_bool was_reached{false};

  void arrive() {
    // A promise can be set once, and a second set_value throws. The exchange lets the first
    // arrival alone give the sign; later ones go straight to the wait, which returns at once when
    // the gate is already open.
    if (!was_reached.exchange(true)) reached_promise.set_value();
    opened.wait();
  }
  // Call this once per gate, as a second call would throw. A gate opened in advance still reports
  // the arrival but holds nobody up.
  void open() { open_promise.set_value(); }
};

class DirectoryRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { install({}); }

  void install(RuntimeOptions options) {
    // Lets go of the old state before the new one is built; with the assignment alone both would
    // exist for a moment. Folders opened before install() are unknown to the new state, so tests
    // install first and open afterwards. The sink is shared, so events already recorded stay in
    // it.
    state_.reset();
    state_ = std::make_shared<DirectoryRuntimeState>(RuntimeHost{&sink_, run_time_.get_executor(), nullptr},
                                                     std::move(options));
  }

  // Each successful call takes one reference for the window, forced or not, which the tests on
  // watch_count rely on. A failure is recorded without ending the test, and the caller goes on
  // with an empty result.
  DirectoryOpenResult open(const std::filesystem::path& path, bool force = false, const std::string& window = "main") {
    auto opened = open_directory_session(*state_, window, path.string(), std::nullopt, force);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? *opened : DirectoryOpenResult{};
  }

  std::vector<Sent> sent() { return parse_all(sink_.events()); }

  // The next "directory-change" to the main window after `seen` events, and the
  // "fs-change" to every window that follows it; the "fs-rename" events between them, sent to
  // every window, are kept in `renames`.
  json next_change(std::size_t& seen, std::vector<json>* renames = nullptr) {
    // A change without renames is two events, so with seen at 2 the pair is events 2 and 3 and
    // seen becomes 4. If event 3 is an "fs-rename", wanted grows to 5 and the loop waits for one
    // more event, until the last one awaited is not a rename.
    std::size_t wanted = seen + 2;
    std::vector<Sent> all;
    for (;;) {
      if (!sink_.wait_for_count(wanted, 5s)) {
        ADD_FAILURE() << "no change event after " << seen << " events";
        // On a timeout seen stays where it was and the caller gets an empty object, on which at()
        // throws.
        return json::object();
      }
      all = sent();
      if (all[wanted - 1].event != "fs-rename") break;
      ++wanted;
    }
    // Reads by position and not from the end, since later events may already be recorded. This
    // suits one folder held by the main window: a second holder's "directory-change" would stand
    // where the "fs-change" is expected.
    const Sent& change = all[seen];
    EXPECT_EQ(change.event, "directory-change");
    EXPECT_EQ(change.window, "main");
    for (std::size_t i = seen + 1; i + 1 < wanted; ++i) {
      EXPECT_EQ(all[i].window, "");
      if (renames != nullptr) renames->push_back(all[i].payload);
    }
    EXPECT_EQ(all[wanted - 1].event, "fs-change");
    EXPECT_EQ(all[wanted - 1].window, "");
    EXPECT_EQ(all[wanted - 1].payload, json({{"path", change.payload.at("path")}}));
    seen = wanted;
    return change.payload;
  }

  // Waits for a "directory-change" whose payload satisfies `wanted`.
  template <class Wanted>
  std::optional<json> wait_for_change(Wanted wanted, std::chrono::milliseconds limit = 8s) {
    // The search starts at the first recorded event each time, so an older change that already
    // satisfies the condition is returned at once. The condition must therefore tell the awaited
    // change from those before it. On a timeout found simply stays empty.
    std::optional<json> found;
    sink_.wait_until(
        [&](const std::vector<std::string>& lines) {
          for (const auto& line : lines) {
            Sent s = parse_sent(line);
            if (s.event == "directory-change" && wanted(s.payload)) {
              found = s.payload;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }

  // The state holds a pointer to the sink and an executor of the thread pool. Members are
  // destroyed in reverse order, so state_ has to stay the last of the three to be released first.
  testing::RecordingSink sink_;
  boost::asio::thread_pool run_time_{1};
  std::shared_ptr<DirectoryRuntimeState> state_;
};

TEST_F(DirectoryRuntimeTest, OpenListsTheFolderUnderItsCanonicalPathAndKeepsGenerationOne) {
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");
  std::filesystem::create_directory(dir.path() / "sub");
  // The temporary path may itself lead through a link, so the expected path is resolved the same
  // way before comparing.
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
    // The spellings are a trailing slash, blanks around the path, and a detour through "sub/..".
    auto again = open(spelling);
    EXPECT_EQ(again.path, canonical) << spelling;
    EXPECT_EQ(again.revision.filesystem_generation, 1u);
    EXPECT_EQ(again.entries.size(), 2u);
  }
  // One reference from the first open and one from each of the three spellings. A spelling with a
  // session of its own would leave this count lower.
  EXPECT_EQ(inspect_session(*state_, canonical)->watch_count, 4u);
}

TEST_F(DirectoryRuntimeTest, MissingFolderAnswersUnavailableWithoutWatcher) {
  testing::TempDir dir;
  const std::string missing = (dir.path() / "gone").string();
  // A missing folder cannot be resolved on disk, yet the extra slashes are still dropped from its
  // path.
  auto opened = open(missing + "//");
  EXPECT_EQ(opened.path, missing);
  EXPECT_TRUE(opened.folder_unavailable);
  EXPECT_TRUE(opened.entries.empty());
  EXPECT_EQ(opened.revision.filesystem_generation, 1u);
  auto session = inspect_session(*state_, missing);
  // The failed open still leaves a session behind, one that no watcher serves.
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->watched);
  EXPECT_EQ(normalize_directory_path(" \t "), "");
  // Slashes and backslashes at the end are removed in any mixture, so the final "/\/" goes as a
  // whole; a path of nothing but blanks becomes empty.
  EXPECT_EQ(normalize_directory_path("/no/such/folder/\\/"), "/no/such/folder");
}

TEST_F(DirectoryRuntimeTest, ConcurrentOpensOfOneFolderReadItOnce) {
  auto calls = std::make_shared<std::atomic_int>(0);
  RuntimeOptions options;
  auto system = system_directory_reader();
  options.reader.entry = system.entry;
  // The wrapper keeps its own copy of the system's list function and passes the call on to it. The
  // counter is shared because the reader lives in state_, a fixture member that outlives the
  // variables of this test body.
  options.reader.list = [calls, list = system.list](const auto& folder, const auto& root, const auto& roots) {
    ++*calls;
    // Keeps the first read going long enough for the other open to arrive during it. Should it
    // arrive later, the session answers and the count is still 1.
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
  // The capture copies the present list function before the assignment replaces it; a wrapper that
  // looked it up later would call itself.
  options.reader.list = [calls, released, list = options.reader.list](const auto& folder, const auto& root,
                                                                      const auto& roots) {
    // Just the first read hangs. A shared future can be copied with the lambda and waited on from
    // any thread that runs it.
    if (++*calls == 1) released.wait();
    return list(folder, root, roots);
  };
  install(options);
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");

  const auto started = std::chrono::steady_clock::now();
  auto slow = open(dir.path());
  // The limit is 300 ms and the read is still blocked at this point, so returning at all shows
  // that the open did not wait for the reader. The 3 seconds leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_TRUE(slow.folder_unavailable);
  EXPECT_TRUE(slow.entries.empty());
  EXPECT_FALSE(inspect_session(*state_, dir.path().string())->watched);

  auto again = open(dir.path());
  EXPECT_TRUE(again.folder_unavailable);
  // The unforced open got its answer from the session: the reader was not called a second time,
  // even though the folder is there.
  EXPECT_EQ(calls->load(), 1);

  // Lets the first read finish. The forced open then makes a read of its own, the second call,
  // instead of taking the remembered answer.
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
  // The open gave generation 1 and each refresh adds one: 2 for the new file, 3 for the write, 4
  // for the rename, 5 for the removal and 6 for the burst.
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
    // The four bytes of "more" show that the entry was read again and not just reported as
    // changed.
    if (entry.at("name") == "keep.txt") EXPECT_EQ(entry.at("size"), 4);
  }

  std::filesystem::rename(root / "new.txt", root / "renamed.txt");
  std::vector<json> renames;
  auto renamed = next_change(seen, &renames);
  EXPECT_EQ(renames, (std::vector<json>{{{"fromPath", (root / "new.txt").string()},
                                         {"toPath", (root / "renamed.txt").string()},
                                         {"isDir", false}}}));
  // Compares the evidence as a whole, so a rename reported as a removal and a creation, or with
  // anything beside it, fails here.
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
  // The ten new files and keep.txt, which has been there from the start.
  EXPECT_EQ(burst.at("entries").size(), 11u);
  // Time for a late second refresh to show itself; the record must still end where next_change
  // stopped.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sink_.events().size(), seen);
}

TEST_F(DirectoryRuntimeTest, AFolderRenamedWithinTheFolderIsAnnouncedAsADirectoryAndNothingElseIs) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  std::filesystem::create_directory(root / "drafts");
  write_file(root / "gone.txt");
  open(root);
  std::size_t seen = 0;

  std::filesystem::rename(root / "drafts", root / "final");
  std::vector<json> renames;
  next_change(seen, &renames);
  EXPECT_EQ(renames, (std::vector<json>{{{"fromPath", (root / "drafts").string()},
                                         {"toPath", (root / "final").string()},
                                         {"isDir", true}}}));

  // next_change appends to the vector, so the folder's rename would still be in it when the
  // removal is checked.
  renames.clear();
  std::filesystem::remove(root / "gone.txt");
  next_change(seen, &renames);
  EXPECT_TRUE(renames.empty());
}

TEST_F(DirectoryRuntimeTest, AFileMovedBetweenTwoOpenFoldersIsAnnouncedAsOneRename) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  const auto left = root / "left";
  const auto right = root / "right";
  std::filesystem::create_directory(left);
  std::filesystem::create_directory(right);
  write_file(left / "note.md");
  open(left);
  open(right);

  std::filesystem::rename(left / "note.md", right / "note.md");
  // Tells whether a change is about the given folder and whether note.md is in its listing as
  // asked. A change to the other folder answers false either way, so it cannot be taken for the
  // absence of the file.
  const auto lists = [&](const json& change, const std::filesystem::path& folder, bool with) {
    if (change.at("path") != folder.string()) return false;
    const auto names = names_of(change.at("entries"));
    return (std::ranges::find(names, "note.md") != names.end()) == with;
  };
  std::vector<json> renames;
  bool left_without = false;
  bool right_with = false;
  // The two folders refresh separately, with no fixed order between their events, so next_change
  // does not fit here. The loop rereads the whole record until both listings and a rename have
  // been seen, or 5 seconds have passed.
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    // sent() returns all events from the beginning, so without this the same rename would be
    // counted again on every pass.
    renames.clear();
    for (const auto& item : sent()) {
      if (item.event == "fs-rename") renames.push_back(item.payload);
      if (item.event != "directory-change") continue;
      left_without = left_without || lists(item.payload, left, false);
      right_with = right_with || lists(item.payload, right, true);
    }
    if (left_without && right_with && !renames.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(left_without);
  EXPECT_TRUE(right_with);
  // A second announcement, one from each folder, might come a little later. After this pause the
  // whole record must hold exactly one rename, with both full paths.
  std::this_thread::sleep_for(300ms);
  renames.clear();
  for (const auto& item : sent()) {
    if (item.event == "fs-rename") renames.push_back(item.payload);
  }
  EXPECT_EQ(renames, (std::vector<json>{{{"fromPath", (left / "note.md").string()},
                                         {"toPath", (right / "note.md").string()},
                                         {"isDir", false}}}));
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
    // gone is filled only by a change that reports the folder itself as unavailable, and its key
    // then ends the loop. A timeout gives an empty object, for which value() falls back to false.
    if (change.value("folderUnavailable", false)) gone = change;
  }
  ASSERT_TRUE(gone.contains("folderUnavailable"));
  EXPECT_TRUE(gone.at("entries").empty());
  auto kinds = kinds_of(gone.at("evidence"));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "root-gone"), kinds.end());

  std::filesystem::create_directory(folder);
  // Forced, so that the folder is read again and the session's remembered state is not the answer.
  // The generation is above 1 afterwards: the session went on counting through the loss of its
  // folder.
  auto reopened = open(folder, true);
  EXPECT_FALSE(reopened.folder_unavailable);
  EXPECT_GT(reopened.revision.filesystem_generation, 1u);

  // The folder made anew is watched again.
  write_file(folder / "b.txt");
  auto heard = next_change(seen);
  EXPECT_EQ(heard.at("folderUnavailable"), false);
  EXPECT_EQ(names_of(heard.at("entries")), std::vector<std::string>{"b.txt"});
}

TEST_F(DirectoryRuntimeTest, AWatchThroughAHeldDescriptorIsKeptUnderTheFoldersOwnName) {
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();
  // O_PATH gives a handle that names the folder without opening it for reading. The path under
  // /proc built from it is a link to the folder, and it disappears when the descriptor is closed.
  const int fd = ::open(key.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string held = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
  ASSERT_TRUE(watch_directory(*state_, "main", held));
  ::close(fd);
  // The descriptor is closed by now, so the session can no longer depend on that link. It is found
  // under the folder's own path and not under the one that was passed in.
  ASSERT_TRUE(inspect_session(*state_, key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 1u);
  EXPECT_FALSE(inspect_session(*state_, held));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_FALSE(inspect_session(*state_, key));
}

TEST_F(DirectoryRuntimeTest, ReferencesAreCountedPerWindowAndAllOfAWindowsGoAtOnce) {
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();

  open(dir.path(), false, "main");
  open(dir.path(), true, "main");
  open(dir.path(), false, "second");
  ASSERT_TRUE(watch_directory(*state_, "second", key));
  // Two opens by main, the forced one included, then one open and one watch by second.
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 4u);

  // A window cannot give back references it does not hold.
  ASSERT_TRUE(unwatch_directory(*state_, "third", key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 4u);

  // Main holds two references and gives back three. The third changes nothing, so the count goes
  // from 4 to 2 and the two of the other window remain.
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_EQ(inspect_session(*state_, key)->watch_count, 2u);

  // The window that still holds it hears about changes; the one that let go does not.
  write_file(dir.path() / "late.txt");
  // One "directory-change" for the remaining window and one "fs-change" for everybody. Another
  // event for main would push that second one out of its place.
  ASSERT_TRUE(sink_.wait_for_count(2, 5s));
  auto heard = sent();
  EXPECT_EQ(heard[0].window, "second");
  EXPECT_EQ(heard[0].event, "directory-change");
  EXPECT_EQ(heard[0].payload.at("evidence")[0].at("kind"), "create");
  EXPECT_EQ(heard[1].event, "fs-change");

  // Drops both of this window's references in one call, and with the last reference the session
  // goes too.
  ASSERT_TRUE(release_window_directories(*state_, "second"));
  EXPECT_FALSE(inspect_session(*state_, key));

  // Gone for good: nothing reports this one.
  write_file(dir.path() / "unheard.txt");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sink_.events().size(), 2u);
}

TEST_F(DirectoryRuntimeTest, AChangeReachesOnlyTheWindowsThatHoldTheFolderWhileFsChangeReachesAll) {
  testing::TempDir a;
  testing::TempDir b;
  const std::string key = std::filesystem::canonical(a.path()).string();
  open(a.path(), false, "main");
  open(b.path(), false, "other");

  write_file(a.path() / "one.txt");
  ASSERT_TRUE(sink_.wait_for_count(2, 5s));
  // The two expected events are in; the pause gives a wrong third one, to the window that holds
  // the other folder, time to appear.
  std::this_thread::sleep_for(200ms);
  auto first = sent();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].window, "main");
  EXPECT_EQ(first[0].event, "directory-change");
  EXPECT_EQ(first[0].payload.at("path"), key);
  EXPECT_EQ(first[1].window, "");
  EXPECT_EQ(first[1].event, "fs-change");
  EXPECT_EQ(first[1].payload, json({{"path", key}}));

  // Once a second window holds the folder, each holder gets the same whole payload.
  open(a.path(), false, "other");
  write_file(a.path() / "two.txt");
  // The two earlier events, one "directory-change" for each of the two holders, and a single
  // "fs-change".
  ASSERT_TRUE(sink_.wait_for_count(5, 5s));
  auto second = sent();
  ASSERT_EQ(second.size(), 5u);
  // The order in which the holders are served is not fixed, so their names are sorted before
  // comparing.
  std::vector<std::string> windows{second[2].window, second[3].window};
  std::sort(windows.begin(), windows.end());
  EXPECT_EQ(windows, (std::vector<std::string>{"main", "other"}));
  EXPECT_EQ(second[2].event, "directory-change");
  EXPECT_EQ(second[2].payload, second[3].payload);
  EXPECT_EQ(second[4].event, "fs-change");
  EXPECT_EQ(second[4].window, "");
}

TEST_F(DirectoryRuntimeTest, AWindowThatAskedForColumnsGetsTheDifferenceWhileOthersKeepTheWholePayload) {
  testing::TempDir dir;
  write_file(dir.path() / "a.txt");
  write_file(dir.path() / "b.txt");
  const std::string key = std::filesystem::canonical(dir.path()).string();
  open(dir.path(), false, "main");
  // Calls the runtime directly because the helper open() has no parameter for the form of changes.
  // The listing version in the answer is the base that the first difference refers to.
  auto columns = open_directory_session(*state_, "columns", key, std::nullopt, false, ChangeForm::Columns);
  ASSERT_TRUE(columns);
  EXPECT_GT(columns->listing_version, 0u);

  write_file(dir.path() / "c.txt");
  ASSERT_TRUE(sink_.wait_for_count(3, 5s));
  std::map<std::string, std::string> texts;
  for (const auto& line : sink_.events()) {
    if (line.find(" directory-change ") == std::string::npos) continue;
    // The marker with its two spaces is 18 characters long, so the text kept is the bare payload.
    // It is kept as text because the parsed object sorts its keys, which would hide the order of
    // the fields checked below.
    texts[line.substr(0, line.find(':'))] = line.substr(line.find(" directory-change ") + 18);
  }
  ASSERT_EQ(texts.size(), 2u);

  // The whole payload, in the order of its fields, for the window that did not ask.
  const json whole = json::parse(texts.at("main"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : whole.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"entries", "evidence", "folderUnavailable", "path", "revision"}));
  EXPECT_EQ(texts.at("main").rfind("{\"path\":", 0), 0u);
  EXPECT_LT(texts.at("main").find("\"revision\":"), texts.at("main").find("\"evidence\":"));
  EXPECT_LT(texts.at("main").find("\"evidence\":"), texts.at("main").find("\"entries\":"));
  EXPECT_EQ(whole.at("entries").size(), 3u);

  // Only the new entry, after the listing that window was given.
  const json diff = json::parse(texts.at("columns"));
  EXPECT_EQ(texts.at("columns").rfind("{\"path\":", 0), 0u);
  EXPECT_EQ(diff.at("path"), key);
  EXPECT_EQ(diff.at("revision"), whole.at("revision"));
  EXPECT_EQ(diff.at("evidence"), whole.at("evidence"));
  // The difference names the version this window was given when it opened, so it can be applied to
  // exactly that listing.
  EXPECT_EQ(diff.at("changesSince"), columns->listing_version);
  EXPECT_GT(diff.at("listingVersion").get<std::uint64_t>(), columns->listing_version);
  EXPECT_EQ(diff.at("removedPaths"), json::array());
  EXPECT_EQ(diff.at("entryColumns").at("names"), "c.txt");

  // A removal follows the previous change's listing.
  std::filesystem::remove(dir.path() / "a.txt");
  // The search begins with the oldest event, where the first difference already has an empty
  // "removedPaths". Asking for a list that is not empty passes over it, and the whole payloads
  // lack the key.
  auto removed = wait_for_change([](const json& p) { return p.contains("removedPaths") && !p.at("removedPaths").empty(); });
  ASSERT_TRUE(removed);
  // Each difference starts where the one before ended. The removal brings no new or altered entry,
  // so its columns hold none.
  EXPECT_EQ(removed->at("changesSince"), diff.at("listingVersion"));
  EXPECT_EQ(removed->at("removedPaths"), json::array({key + "/a.txt"}));
  EXPECT_EQ(removed->at("entryColumns").at("count"), 0);
}

TEST_F(DirectoryRuntimeTest, AFolderOpenedAgainNeverRepeatsAListingVersion) {
  testing::TempDir dir;
  testing::TempDir other;
  const std::string key = std::filesystem::canonical(dir.path()).string();
  auto first = open(dir.path());
  auto elsewhere = open(other.path());
  ASSERT_TRUE(release_window_directories(*state_, "main"));
  ASSERT_FALSE(inspect_session(*state_, key));
  auto again = open(dir.path());
  EXPECT_NE(first.listing_version, elsewhere.listing_version);
  // The session was dropped in between, yet the new version lies above those of both folders.
  // Numbering that began anew with each session could give two different listings the same
  // version, and a difference could then be applied to the wrong one.
  EXPECT_GT(again.listing_version, std::max(first.listing_version, elsewhere.listing_version));
}

TEST_F(DirectoryRuntimeTest, WatchThenReleaseKeepsTheSessionUntilTheLastReference) {
  testing::TempDir dir;
  const std::string key = std::filesystem::canonical(dir.path()).string();
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));  // never opened: nothing changes
  EXPECT_FALSE(inspect_session(*state_, key));

  open(dir.path());
  ASSERT_TRUE(watch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  auto kept = inspect_session(*state_, key);
  ASSERT_TRUE(kept);
  // The open and the watch made two references and one was given back. The session stays watched
  // on the remaining one and ends with the next release.
  EXPECT_EQ(kept->watch_count, 1u);
  EXPECT_TRUE(kept->watched);
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_FALSE(inspect_session(*state_, key));
}

TEST_F(DirectoryRuntimeTest, AWatchedFolderOpenedAfterAChangeAnswersItsWholeListing) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  write_file(root / "old.txt");
  // Watching alone, without an open, so no listing has been handed out when the change comes. The
  // refresh must still find old.txt and not report new.txt alone.
  ASSERT_TRUE(watch_directory(*state_, "main", root.string()));
  std::size_t seen = 0;
  write_file(root / "new.txt");
  auto change = next_change(seen);
  EXPECT_EQ(change.at("entries").size(), 2u);

  auto opened = open(root);
  EXPECT_EQ(opened.entries.size(), 2u);
}

// The listing an open answered is shared with the session; changes patch a new one.
TEST_F(DirectoryRuntimeTest, AnOpensListingStaysAsAnsweredWhileChangesPatchTheSession) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  write_file(root / "keep.txt");
  const auto first = open(root);
  // Takes the answer down as text before anything changes, so that a patch applied to entries the
  // answer shares would show up in the comparison at the end. The full name is needed because json
  // alone means the parser's type here.
  const auto answered = json::parse(*quorex::json::to_json(first));
  ASSERT_EQ(answered.at("entries").size(), 1u);
  std::size_t seen = 0;

  write_file(root / "keep.txt", "more");
  EXPECT_EQ(next_change(seen).at("entries")[0].at("size"), 4);
  write_file(root / "new.txt");
  EXPECT_EQ(next_change(seen).at("entries").size(), 2u);

  EXPECT_EQ(json::parse(*quorex::json::to_json(first)), answered);
  auto again = open(root);
  ASSERT_EQ(again.entries.size(), 2u);
  // The new open sees keep.txt with its four bytes, while the first answer above still has it as
  // it was.
  EXPECT_EQ(again.entries[0].size, 4u);
}

TEST_F(DirectoryRuntimeTest, AFolderThatCannotBeWatchedIsAnsweredUnwatchedAndKeepsNoStrayReference) {
  testing::TempDir dir;
  // A plain file: it exists and has a canonical path, but the watcher refuses it with the system's
  // error for something that is not a directory.
  write_file(dir.path() / "plain");
  const std::string key = std::filesystem::canonical(dir.path() / "plain").string();
  auto watched = watch_directory(*state_, "main", key);
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.error(), "Failed to watch path '" + key + "': Not a directory (os error 20)");
  EXPECT_FALSE(inspect_session(*state_, key));

  // A lister that answers for a path the watcher refuses: the open is answered all the same,
  // and the next open reads again, since nothing kept the listing current.
  auto calls = std::make_shared<std::atomic_int>(0);
  RuntimeOptions options;
  // Answers one made-up entry for whatever path it is asked about, so the open succeeds although
  // the watch on the same path does not.
  options.reader.list = [calls](const auto&, const auto&, const auto&) -> Result<std::vector<FileEntry>> {
    ++*calls;
    FileEntry entry;
    entry.name = "inside";
    return std::vector<FileEntry>{entry};
  };
  install(options);
  auto first = open(key);
  EXPECT_FALSE(first.folder_unavailable);
  EXPECT_EQ(first.entries.size(), 1u);
  auto session = inspect_session(*state_, key);
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->watched);
  // The open counts as a reference even though the watch was refused. The second open adds
  // another, which is why two releases are needed before the session goes.
  EXPECT_EQ(session->watch_count, 1u);
  open(key);
  EXPECT_EQ(calls->load(), 2);
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  ASSERT_TRUE(unwatch_directory(*state_, "main", key));
  EXPECT_FALSE(inspect_session(*state_, key));
}

TEST_F(DirectoryRuntimeTest, TwoHundredFoldersOpenedAtOnceAreAllListedAndWatchedByOneWatcher) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  constexpr int kFolders = 200;
  for (int i = 0; i < kFolders; ++i) {
    std::filesystem::create_directory(root / std::to_string(i));
    write_file(root / std::to_string(i) / "a.txt");
  }
  // Counted beforehand because the process may already hold instances. Afterwards there may be at
  // most one more for all 200 folders, where one per folder would add 200.
  const int instances_before = inotify_instances();

  std::vector<std::future<DirectoryOpenResult>> opens;
  for (int i = 0; i < kFolders; ++i) {
    // The index is captured by value, since the loop has moved on by the time a thread runs; a
    // reference would open the wrong folders. The helper can be called from these threads because
    // its check does not end the test.
    opens.push_back(std::async(std::launch::async, [&, i] { return open(root / std::to_string(i)); }));
  }
  for (int i = 0; i < kFolders; ++i) {
    auto opened = opens[i].get();
    EXPECT_FALSE(opened.folder_unavailable) << i;
    EXPECT_EQ(opened.entries.size(), 1u) << i;
    auto session = inspect_session(*state_, (root / std::to_string(i)).string());
    ASSERT_TRUE(session) << i;
    EXPECT_TRUE(session->watched) << i;
  }
  EXPECT_LE(inotify_instances(), instances_before + 1);

  const std::string last = (root / std::to_string(kFolders - 1)).string();
  write_file(root / std::to_string(kFolders - 1) / "b.txt");
  // A count of instances says nothing about whether the shared watcher works, so a change in one
  // of the many folders must still arrive.
  auto heard = wait_for_change([&](const json& payload) { return payload.at("path") == last; });
  ASSERT_TRUE(heard);
  EXPECT_TRUE(lists(*heard, "b.txt"));
}

TEST_F(DirectoryRuntimeTest, AFolderWrittenEveryTenMillisecondsShowsANewFileWithinAboutASecond) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  open(root);
  std::atomic_bool writing{true};
  std::thread writer([&] {
    std::ofstream log(root / "busy.log");
    while (writing.load()) {
      // Flushed line by line, so each one is a write of its own and the folder never has a quiet
      // spell. A refresh that waited for silence alone would not come while the writer runs.
      log << "line\n" << std::flush;
      std::this_thread::sleep_for(10ms);
    }
  });

  // Lets the stream of writes get going first, so the new file lands in a folder that is already
  // busy.
  std::this_thread::sleep_for(300ms);
  const auto created = std::chrono::steady_clock::now();
  write_file(root / "new.txt");
  auto heard = wait_for_change([](const json& payload) { return lists(payload, "new.txt"); });
  const auto waited = std::chrono::steady_clock::now() - created;
  // The writer has to be stopped and joined before the assertion below can leave the test:
  // destroying a thread that is still joinable ends the whole program.
  writing = false;
  writer.join();
  ASSERT_TRUE(heard) << "the busy folder was never refreshed";
  // About a second by design; generous for a loaded machine.
  EXPECT_LT(waited, 4s);

  // Each refresh carries the many writes to one file as one change.
  for (const auto& change : sent()) {
    if (change.event != "directory-change") continue;
    auto kinds = kinds_of(change.payload.at("evidence"));
    EXPECT_LE(std::count(kinds.begin(), kinds.end(), "content-change"), 1) << change.payload.at("evidence");
  }
}

TEST_F(DirectoryRuntimeTest, StatsOfChangedEntriesDoNotHoldTheRuntimeLock) {
  auto gate = std::make_shared<Gate>();
  RuntimeOptions options;
  // Blocks the read of a single entry, the one named slow.txt, and passes all others through to
  // the reader of the default options. The gate is shared, since the runtime keeps this function
  // after the test body is over.
  options.reader.entry = [gate, entry = options.reader.entry](const std::string& path) {
    if (std::filesystem::path(path).filename() == "slow.txt") gate->arrive();
    return entry(path);
  };
  install(options);
  testing::TempDir dir;
  testing::TempDir other;
  const auto root = std::filesystem::canonical(dir.path());
  open(root);

  write_file(root / "slow.txt");
  ASSERT_EQ(gate->reached.wait_for(5s), std::future_status::ready);
  // While that entry hangs, the runtime still answers.
  auto elsewhere = std::async(std::launch::async, [&] {
    return open_directory_session(*state_, "main", other.path().string(), std::nullopt, false);
  });
  // The result is only noted at this point. The gate has to be opened before anything waits on the
  // future without a limit, as the open might be held up by the very read that the gate blocks.
  const bool answered = elsewhere.wait_for(3s) == std::future_status::ready;
  gate->open();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(elsewhere.get());

  auto heard = wait_for_change([](const json& payload) { return lists(payload, "slow.txt"); });
  ASSERT_TRUE(heard);
  EXPECT_EQ(kinds_of(heard->at("evidence")), std::vector<std::string>{"create"});
}

TEST_F(DirectoryRuntimeTest, AnOlderFullReadNeverOverwritesANewerListing) {
  auto gate = std::make_shared<Gate>();
  auto lists_made = std::make_shared<std::atomic_int>(0);
  RuntimeOptions options;
  auto system = system_directory_reader();
  // An entry that cannot be built makes the refresh read the whole folder; that read lists
  // the folder, then hangs while the next change arrives.
  options.reader.entry = [entry = system.entry](const std::string& path) -> Result<FileEntry> {
    if (std::filesystem::path(path).filename() == "unreadable") return fail("cannot read");
    return entry(path);
  };
  options.reader.list = [gate, lists_made, list = system.list](const auto& folder, const auto& root,
                                                                const auto& roots) {
    auto listed = list(folder, root, roots);
    // The first listing belongs to the open and the second to the refresh after "unreadable". The
    // folder is read before the wait, so this result is already out of date when b.txt is created
    // and the gate opens.
    if (++*lists_made == 2) gate->arrive();
    return listed;
  };
  install(options);
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path());
  open(root);

  write_file(root / "unreadable");
  ASSERT_EQ(gate->reached.wait_for(5s), std::future_status::ready);
  write_file(root / "b.txt");
  std::this_thread::sleep_for(400ms);  // time for a second worker, were there one
  gate->open();

  auto both = wait_for_change([](const json& payload) { return lists(payload, "unreadable") && lists(payload, "b.txt"); });
  ASSERT_TRUE(both) << "the newer change was lost";
  std::this_thread::sleep_for(300ms);
  auto last = sent();
  // Keeps the last change in the record. If the older read were published after the newer one,
  // this would be a listing without b.txt.
  std::optional<json> newest;
  for (const auto& change : last) {
    if (change.event == "directory-change") newest = change.payload;
  }
  ASSERT_TRUE(newest);
  EXPECT_TRUE(lists(*newest, "b.txt"));
  // The events may be right while the session holds the older listing, so the session's own answer
  // is checked too.
  auto reopened = open(root);
  std::vector<std::string> names;
  for (const auto& entry : reopened.entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "unreadable"}));
}

TEST_F(DirectoryRuntimeTest, AReaderThatThrowsOnTheWorkerLeavesTheRuntimeUsable) {
  auto thrown = std::make_shared<Gate>();
  // Opened in advance, so arrive() does not block here and serves merely as the sign that the
  // reader has been called.
  thrown->open();
  RuntimeOptions options;
  options.reader.entry = [thrown, entry = options.reader.entry](const std::string& path) -> Result<FileEntry> {
    if (std::filesystem::path(path).filename() == "boom.txt") {
      thrown->arrive();
      // Thrown on the worker and not on the thread of the test. An exception that left its thread
      // would end the program.
      throw std::runtime_error("reader failed");
    }
    return entry(path);
  };
  install(options);
  testing::TempDir dir;
  testing::TempDir other;
  const auto root = std::filesystem::canonical(dir.path());
  open(root);

  write_file(root / "boom.txt");
  ASSERT_EQ(thrown->reached.wait_for(5s), std::future_status::ready);
  // The sign is given just before the throw, so the worker gets a moment to deal with the
  // exception before the runtime is questioned.
  std::this_thread::sleep_for(100ms);
  auto session = inspect_session(*state_, root.string());
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->watched);
  EXPECT_TRUE(open_directory_session(*state_, "main", other.path().string(), std::nullopt, false));

  // The next change reads the folder in full, the failed change included.
  write_file(root / "after.txt");
  auto heard = wait_for_change([](const json& payload) { return lists(payload, "after.txt"); });
  ASSERT_TRUE(heard);
  // Only the entry function throws; the list function is left as it was, so a read of the whole
  // folder can include boom.txt. The leading "overflow" in the evidence marks that such a read
  // took place.
  EXPECT_TRUE(lists(*heard, "boom.txt"));
  EXPECT_EQ(kinds_of(heard->at("evidence")).front(), "overflow");
}

TEST_F(DirectoryRuntimeTest, AStructuredRootIsReconciledWhenOpenedAndRecordedUnavailableWhenItGoes) {
  testing::HomeEnv env;
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path()) / "workspace";
  std::filesystem::create_directories(root / "sub");
  const std::string id = testing::register_folder(folder_store::open_folder_store(env.home()).value(), root.string());
  // Loaded again, so that its root index holds the folder.
  auto store = std::make_shared<folder_store::FolderStore>(folder_store::open_folder_store(env.home()).value());
  // Starts from unavailable, so that "available" further down can only have come from the open.
  ASSERT_TRUE(folder_store::set_folder_availability(*store, root.string(), false, 1));
  // Asks the database again on each call, since the runtime records the state in its own time. A
  // failed read gives "?", which matches neither of the awaited words.
  auto availability = [&] {
    return folder_store::with_profile_store(*store, [&](folder_store::ProfileStore& profile) {
             return folder_store::with_context(
                 profile.connection.query_row<std::string>(
                     "SELECT availability FROM folder_locations WHERE folder_id = ?1", id),
                 "read");
           })
        .map([](auto row) { return std::get<0>(row); })
        .value_or("?");
  };

  testing::Collected<std::string> runs;
  testing::RecordingSink events;
  // Puts in a reconciler whose run does no work and just notes the path. It keeps references to
  // runs and events, so it must be stopped before these two go out of scope.
  store->member_catalog_reconciler->get_or_fill([&] {
    return std::make_shared<folder_store::MemberCatalogReconciler>(folder_store::MemberCatalogReconciler::Parts{
        .run =
            [&runs](const std::string& path) -> Result<folder_store::MemberCatalogReconcileReport> {
              runs.add(path);
              return folder_store::MemberCatalogReconcileReport{"w", 1, {.active = 1}};
            },
        .profile = store->profile,
        .events = &events,
    });
  });
  // Unlike install(), this gives the runtime access to a folder store. The lambda owns a share of
  // it, so the store lasts at least as long as the state.
  state_ = std::make_shared<DirectoryRuntimeState>(
      RuntimeHost{&sink_, run_time_.get_executor(), [store] { return store; }});

  open(root);
  ASSERT_TRUE(runs.wait_for_count(1, 5s));
  EXPECT_EQ(runs.items(), std::vector<std::string>{root.string()});
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (availability() != "available" && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(availability(), "available");

  // A change in a folder inside it reconciles the root: a member may have moved there.
  open(root / "sub");
  write_file(root / "sub" / "moved.txt");
  ASSERT_TRUE(wait_for_change([](const json& payload) { return lists(payload, "moved.txt"); }));
  ASSERT_TRUE(runs.wait_for_count(2, 5s));
  EXPECT_EQ(runs.items().back(), root.string());

  std::filesystem::remove_all(root);
  // Both the root and the folder inside it are open and both disappear, so this change may be
  // about either. The record of the root is therefore awaited separately below.
  ASSERT_TRUE(wait_for_change([](const json& payload) { return payload.value("folderUnavailable", false); }));
  while (availability() != "unavailable" && std::chrono::steady_clock::now() < until + 5s) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(availability(), "unavailable");
  // The runtime goes first, so it asks for no more runs, and then the reconciler is stopped. Both
  // happen while runs, events and the store still exist; state_ is a fixture member and would
  // otherwise outlive them.
  state_.reset();
  folder_store::stop_member_catalog_reconciler(*store);
}

}  // namespace
}  // namespace quorex::directory_runtime
