/*
 * Drives a folder watcher with real file operations and checks which notifications come back. The
 * watcher calls its handler with the watched folder and a result; Recorder stores both, and the
 * tests wait on its lists because notifications arrive some time after the operation. The cases
 * range from changes to direct children and moves across folders to watching through a descriptor,
 * a throwing handler and refused paths.
 */
#include "platform/folder_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>

#include "support/collected.h"
#include "support/temp_dir.h"

namespace quorex::platform {
namespace {

using namespace std::chrono_literals;
using Kind = FolderNotification::Kind;
using Modify = FolderNotification::Modify;
using Rename = FolderNotification::Rename;

// Collects what the watcher reports and waits for a wanted notification.
class Recorder {
 public:
  // The returned function keeps a pointer to this Recorder, so the Recorder must outlive the
  // watcher. The tests declare it first, which makes it the later of the two to be destroyed.
  FolderWatcher::Handler handler() {
    return [this](const std::filesystem::path& folder, const Result<FolderNotification>& item) {
      if (item) {
        // The folder goes in before the notification, so a test woken by seen_ finds the entry of
        // the same index already in folders_.
        folders_.add(folder);
        seen_.add(*item);
      }
    };
  }

  // The watched folder each notification was reported for, in order.
  std::vector<std::filesystem::path> folders() { return folders_.items(); }

  // Looks at everything recorded so far, so a notification that came before the call counts too;
  // the wait ends after five seconds at the latest.
  template <class Pred>
  bool wait_for(Pred pred) {
    return seen_.wait_until([&](const auto& seen) { return std::ranges::any_of(seen, pred); }, 5s);
  }

  std::vector<FolderNotification> seen() { return seen_.items(); }

  // Hands the whole list to the predicate, for conditions such as a count that no single
  // notification can satisfy.
  template <class Pred>
  bool seen_until(Pred pred) {
    return seen_.wait_until(pred, 5s);
  }

 private:
  testing::Collected<FolderNotification> seen_;
  testing::Collected<std::filesystem::path> folders_;
};

// Order matters in this comparison: a rename must give the old path first and the new one second.
bool names(const FolderNotification& n, std::vector<std::filesystem::path> paths) { return n.paths == paths; }

TEST(FolderWatcher, ReportsCreationWritesRenamesAndRemovalsOfChildren) {
  testing::TempDir dir;
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher) << watcher.error();
  ASSERT_TRUE((*watcher)->watch(dir.path()));
  const auto a = dir.path() / "a.txt";
  const auto b = dir.path() / "b.txt";

  std::ofstream(a) << "one";
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Create && names(n, {a}); }));
  EXPECT_TRUE(recorder.wait_for(
      [&](const auto& n) { return n.kind == Kind::Modify && n.modify == Modify::Data && names(n, {a}); }));

  // Both names lie in the watched folder, so the move is expected as one notification carrying the
  // two paths.
  std::filesystem::rename(a, b);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) {
    return n.kind == Kind::Modify && n.modify == Modify::Name && n.rename == Rename::Both && names(n, {a, b});
  }));

  std::filesystem::remove(b);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Remove && names(n, {b}); }));
}

TEST(FolderWatcher, AFolderWatchedThroughAHeldDescriptorIsReportedUnderItsOwnName) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "held");
  // O_PATH gives a descriptor that refers to the folder without opening it for reading; the path
  // under /proc/self/fd leads to that folder whatever its name.
  const int fd = ::open((dir.path() / "held").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher) << watcher.error();
  ASSERT_TRUE((*watcher)->watch(dir.path() / "held", "/proc/self/fd/" + std::to_string(fd)));
  ::close(fd);
  // The watch stays on the folder that was opened, whatever later takes its name.
  std::filesystem::rename(dir.path() / "held", dir.path() / "moved");
  std::filesystem::create_directories(dir.path() / "held");
  // This file goes into the new folder called held, a.txt into the watched one now called moved.
  // The report still uses the name given to watch, so a.txt is expected as held/a.txt.
  std::ofstream(dir.path() / "held" / "other.txt") << "x";
  std::ofstream(dir.path() / "moved" / "a.txt") << "one";
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) {
    return n.kind == Kind::Create && names(n, {dir.path() / "held" / "a.txt"});
  }));
  for (const auto& n : recorder.seen()) EXPECT_NE(n.paths.front().filename(), "other.txt");
}

TEST(FolderWatcher, IgnoresGrandchildrenAndReportsMovesAcrossTheBoundaryAsOneSide) {
  testing::TempDir dir;
  testing::TempDir outside;
  std::filesystem::create_directory(dir.path() / "sub");
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(dir.path()));

  // Written before the moves, so that a report about it would have had time to arrive when the
  // check at the end runs.
  std::ofstream(dir.path() / "sub" / "deep.txt") << "x";
  const auto leaving = dir.path() / "leaving.txt";
  std::ofstream(outside.path() / "leaving.txt") << "x";
  // A move from an unwatched folder has no visible origin and arrives as To with the new path; the
  // move out again arrives as From with the old one.
  std::filesystem::rename(outside.path() / "leaving.txt", leaving);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.rename == Rename::To && names(n, {leaving}); }));
  std::filesystem::rename(leaving, outside.path() / "back.txt");
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.rename == Rename::From && names(n, {leaving}); }));

  for (const auto& n : recorder.seen()) {
    for (const auto& p : n.paths) EXPECT_NE(p.filename(), "deep.txt");
  }
}

TEST(FolderWatcher, AMoveBetweenTwoWatchedFoldersIsOneRenameInEach) {
  testing::TempDir dir;
  const auto left = dir.path() / "left";
  const auto right = dir.path() / "right";
  std::filesystem::create_directory(left);
  std::filesystem::create_directory(right);
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(left));
  ASSERT_TRUE((*watcher)->watch(right));
  std::ofstream(left / "note.md") << "x";
  ASSERT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Create; }));

  std::filesystem::rename(left / "note.md", right / "moved.md");
  const auto both = [&](const FolderNotification& n) {
    return n.rename == Rename::Both && names(n, {left / "note.md", right / "moved.md"});
  };
  // One rename with two watched folders: the wait is for two notifications with the same pair of
  // paths.
  ASSERT_TRUE(recorder.seen_until([&](const auto& seen) { return std::ranges::count_if(seen, both) == 2; }));
  // Each folder hears it once, and neither hears it as a removal or an arrival alone.
  const auto seen = recorder.seen();
  const auto folders = recorder.folders();
  std::vector<std::filesystem::path> heard;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NE(seen[i].rename, Rename::From);
    EXPECT_NE(seen[i].rename, Rename::To);
    if (both(seen[i])) heard.push_back(folders[i]);
  }
  // Which folder hears first is not fixed, so the list is sorted; left and right once each also
  // proves that neither got both notifications.
  std::ranges::sort(heard);
  EXPECT_EQ(heard, (std::vector<std::filesystem::path>{left, right}));
}

TEST(FolderWatcher, ReportsTheFolderItselfGoingAway) {
  testing::TempDir dir;
  const auto folder = dir.path() / "watched";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(folder));

  // No parent of this folder is watched, so its removal has to be noticed by the watch on the
  // folder itself.
  std::filesystem::remove(folder);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Remove && names(n, {folder}); }));
}

TEST(FolderWatcher, OneWatcherServesManyFoldersAndNamesTheFolderOfEachChange) {
  testing::TempDir dir;
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  std::vector<std::filesystem::path> folders;
  for (int i = 0; i < 300; ++i) {
    folders.push_back(dir.path() / std::to_string(i));
    std::filesystem::create_directory(folders.back());
    ASSERT_TRUE((*watcher)->watch(folders.back())) << i;
  }
  ASSERT_TRUE((*watcher)->watch(folders[0]));  // again: no second report

  const auto last = folders.back() / "x.txt";
  // Streaming an empty string writes no bytes, so creation is the single notification expected and
  // folders() holds just folder 299.
  std::ofstream(last) << "";
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Create && names(n, {last}); }));
  EXPECT_EQ(recorder.folders(), std::vector<std::filesystem::path>{folders.back()});

  // An unwatched folder is no longer reported; the others still are.
  (*watcher)->unwatch(folders[0]);
  // Written before heard.txt, which gives a wrong report time to reach the list before it is
  // checked.
  std::ofstream(folders[0] / "unheard.txt") << "";
  const auto heard = folders[1] / "heard.txt";
  std::ofstream(heard) << "";
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return names(n, {heard}); }));
  for (const auto& n : recorder.seen()) {
    for (const auto& p : n.paths) EXPECT_NE(p.filename(), "unheard.txt");
  }
}

TEST(FolderWatcher, AHandlerThatThrowsDoesNotStopTheWatcher) {
  testing::TempDir dir;
  Recorder recorder;
  // Declared before the watcher because the handler refers to it, and atomic so that the count
  // holds on whatever thread the handler runs.
  std::atomic_int calls{0};
  auto watcher = FolderWatcher::create(
      [&, record = recorder.handler()](const std::filesystem::path& folder, const Result<FolderNotification>& item) {
        // The first notification is lost with the exception, so the wait is for second.txt, whose
        // creation comes later and must still be recorded.
        if (++calls == 1) throw std::runtime_error("handler failed");
        record(folder, item);
      });
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(dir.path()));
  std::ofstream(dir.path() / "first.txt") << "";
  const auto second = dir.path() / "second.txt";
  std::ofstream(second) << "";
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Create && names(n, {second}); }));
}

TEST(FolderWatcher, WatchingAMissingFolderOrAFileFailsWithTheSystemText) {
  testing::TempDir dir;
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  // Both failures come back from the watch call itself, as the system's message with its error
  // number: 2 for a missing path, 20 for a file where a folder is needed.
  auto missing = (*watcher)->watch(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  std::ofstream(dir.path() / "file") << "x";
  auto file = (*watcher)->watch(dir.path() / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace quorex::platform
