#include "platform/folder_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  FolderWatcher::Handler handler() {
    return [this](const Result<FolderNotification>& item) {
      if (item) seen_.add(*item);
    };
  }

  template <class Pred>
  bool wait_for(Pred pred) {
    return seen_.wait_until([&](const auto& seen) { return std::ranges::any_of(seen, pred); }, 5s);
  }

  std::vector<FolderNotification> seen() { return seen_.items(); }

 private:
  testing::Collected<FolderNotification> seen_;
};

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

  std::filesystem::rename(a, b);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) {
    return n.kind == Kind::Modify && n.modify == Modify::Name && n.rename == Rename::Both && names(n, {a, b});
  }));

  std::filesystem::remove(b);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Remove && names(n, {b}); }));
}

TEST(FolderWatcher, IgnoresGrandchildrenAndReportsMovesAcrossTheBoundaryAsOneSide) {
  testing::TempDir dir;
  testing::TempDir outside;
  std::filesystem::create_directory(dir.path() / "sub");
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(dir.path()));

  std::ofstream(dir.path() / "sub" / "deep.txt") << "x";
  const auto leaving = dir.path() / "leaving.txt";
  std::ofstream(outside.path() / "leaving.txt") << "x";
  std::filesystem::rename(outside.path() / "leaving.txt", leaving);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.rename == Rename::To && names(n, {leaving}); }));
  std::filesystem::rename(leaving, outside.path() / "back.txt");
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.rename == Rename::From && names(n, {leaving}); }));

  for (const auto& n : recorder.seen()) {
    for (const auto& p : n.paths) EXPECT_NE(p.filename(), "deep.txt");
  }
}

TEST(FolderWatcher, ReportsTheFolderItselfGoingAway) {
  testing::TempDir dir;
  const auto folder = dir.path() / "watched";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(folder));

  std::filesystem::remove(folder);
  EXPECT_TRUE(recorder.wait_for([&](const auto& n) { return n.kind == Kind::Remove && names(n, {folder}); }));
}

TEST(FolderWatcher, WatchingAMissingFolderOrAFileFailsWithTheSystemText) {
  testing::TempDir dir;
  Recorder recorder;
  auto watcher = FolderWatcher::create(recorder.handler());
  ASSERT_TRUE(watcher);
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
