/*
 * Runs the hard profile reset on temporary homes and checks what is deleted and what survives. The
 * fixture builds a home and a separate cache root; tests pass them to hard_profile_reset_job,
 * whose outcome depends on the epoch in profile.json, or straight to hard_reset_profile. Refusals
 * are checked by their error text and by files that must still be there. The last test covers
 * build_startup_update_jobs with a job list of its own.
 */
#include "startup_updates/jobs/hard_profile_reset.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "core/quorex_home.h"
#include "platform/file_lock.h"

#include "support/temp_dir.h"

namespace quorex::startup_updates::jobs {
namespace {

namespace fs = std::filesystem;

class HardReset : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.path() / "home";
    cache_ = dir_.path() / "cache" / "app.quorex.desktop";
    // The home starts with folders but no profile.json, so a test that writes none exercises the
    // missing epoch.
    fs::create_directories(home_ / "data");
    fs::create_directories(home_ / "state");
    fs::create_directories(cache_ / "artifact-cache");
  }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  StartupJobContext context() const { return {home_, {cache_}}; }

  testing::TempDir dir_;
  fs::path home_, cache_;
};

TEST_F(HardReset, CurrentEpochIsLeftAlone) {
  write(home_ / "profile.json", R"({"profileEpoch": 2})");
  write(home_ / "config.toml", "");
  ASSERT_TRUE(hard_profile_reset_job(context()));
  EXPECT_TRUE(fs::exists(home_ / "config.toml"));
  EXPECT_TRUE(fs::exists(cache_));
}

TEST_F(HardReset, OldOrMissingEpochResetsHomeAndCache) {
  // The empty string means that no profile.json is written; that round counts on the reset before
  // it having cleared the old one.
  for (const std::string profile : {std::string(R"({"documentVersion": 1, "profileEpoch": 1})"), std::string()}) {
    // The round before has deleted these folders, and the checks below would pass trivially
    // without them.
    fs::create_directories(home_ / "data");
    fs::create_directories(cache_);
    write(home_ / "config.toml", "x = 1");
    if (!profile.empty()) write(home_ / "profile.json", profile);
    ASSERT_TRUE(hard_profile_reset_job(context())) << profile;
    EXPECT_FALSE(fs::exists(home_ / "config.toml")) << profile;
    EXPECT_FALSE(fs::exists(home_ / "data")) << profile;
    EXPECT_FALSE(fs::exists(cache_)) << profile;
    EXPECT_TRUE(fs::is_directory(home_));
  }
}

TEST_F(HardReset, UnreadableEpochDocumentFailsTheJob) {
  // In turn: no epoch field, no JSON at all, and an epoch that is a string instead of a number.
  // None of them may be taken for an old epoch, which would delete the home.
  for (const char* text : {R"({"documentVersion": 1})", "not json", R"({"profileEpoch": "2"})"}) {
    write(home_ / "profile.json", text);
    EXPECT_EQ(hard_profile_reset_job(context()).error(), "profile.json is not the current epoch document") << text;
    EXPECT_TRUE(fs::exists(home_ / "data"));
  }
}

TEST_F(HardReset, AForeignFolderIsNeverEmptied) {
  write(home_ / "config.toml", "");
  // One unknown entry is enough to refuse the whole reset. The known config.toml, the data folder
  // and the cache must survive too, so the entries have to be checked before the first deletion.
  write(home_ / "thesis.docx", "years of work");
  auto result = hard_profile_reset_job(context());
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("thesis.docx"), std::string::npos) << result.error();
  EXPECT_TRUE(fs::exists(home_ / "config.toml"));
  EXPECT_TRUE(fs::exists(home_ / "data"));
  EXPECT_TRUE(fs::exists(cache_));
}

TEST_F(HardReset, OverlappingCacheRootsAreRefusedBeforeAnythingGoes) {
  write(home_ / "config.toml", "");
  // In turn: the home itself, a folder inside it, a folder that contains it, a relative path and
  // the filesystem root. Deleting the third would take the home along.
  for (const fs::path& root : {home_, home_ / "data", dir_.path(), fs::path("relative/cache"), fs::path("/")}) {
    EXPECT_EQ(hard_reset_profile(home_, {root}).error(), "Hard-reset cache root is not an independent absolute path")
        << root;
    EXPECT_TRUE(fs::exists(home_ / "config.toml")) << root;
  }
  EXPECT_EQ(hard_reset_profile("relative", {cache_}).error(), "Quorex Home must be absolute for hard profile reset");
}

TEST_F(HardReset, LinksAreRemovedNotFollowed) {
  const auto elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  write(elsewhere / "keep.txt", "keep");
  fs::create_directory_symlink(elsewhere, home_ / "plugins");
  ASSERT_TRUE(hard_reset_profile(home_, {cache_}));
  // symlink_status looks at the link itself. A plain exists would follow it and miss a link left
  // dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "plugins")));
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

TEST_F(HardReset, NothingToDoForAMissingOrEmptyHomeOrALinkedHome) {
  EXPECT_TRUE(hard_profile_reset_job({dir_.path() / "absent", {cache_}}));
  fs::create_directories(dir_.path() / "empty");
  EXPECT_TRUE(hard_profile_reset_job({dir_.path() / "empty", {cache_}}));
  // The target is a usable home, so the refusal comes from the link alone.
  fs::create_directory_symlink(home_, dir_.path() / "linked");
  EXPECT_EQ(hard_profile_reset_job({dir_.path() / "linked", {cache_}}).error(), "Quorex Home is not a real directory");
}

TEST_F(HardReset, TheLockOfTheRunningInstanceOutlivesEveryReset) {
  const fs::path fresh = dir_.path() / "fresh";
  const fs::path lock_path = home::instance_lock_path(fresh);
  fs::create_directories(lock_path.parent_path());
  auto locked = platform::try_lock_exclusive(lock_path);
  ASSERT_TRUE(locked);
  // Kept in an optional so that the lock can be released in the middle of the test.
  std::optional<platform::FileLock> held(std::move(*locked));
  struct stat before {};
  ASSERT_EQ(::stat(lock_path.c_str(), &before), 0);
  // Holds when the path still leads to the inode locked at the start and a second attempt to lock
  // it fails. A deleted and recreated file would have another inode, and a second instance could
  // lock that one while this lock is still held.
  const auto same_lock = [&] {
    struct stat now {};
    return ::stat(lock_path.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
           !platform::try_lock_exclusive(lock_path).has_value();
  };

  // A first start: the home holds only the lock this run took, so it is not reset.
  EXPECT_TRUE(is_fresh_home(fresh));
  fs::create_directories(cache_);
  ASSERT_TRUE(hard_profile_reset_job({fresh, {cache_}}));
  EXPECT_TRUE(same_lock());
  // The surviving cache shows that the reset was skipped, not merely that it spared the lock.
  EXPECT_TRUE(fs::exists(cache_));

  // A home of an old profile, and a reset asked for: everything goes but the lock.
  for (const bool by_job : {true, false}) {
    write(fresh / "config.toml", "x = 1");
    fs::create_directories(fresh / "data");
    write(fresh / "state" / "session.json", "{}");
    EXPECT_FALSE(is_fresh_home(fresh));
    ASSERT_TRUE(by_job ? hard_profile_reset_job({fresh, {cache_}}) : hard_reset_profile(fresh, {cache_})) << by_job;
    EXPECT_TRUE(same_lock()) << by_job;
    EXPECT_FALSE(fs::exists(fresh / "config.toml")) << by_job;
    EXPECT_FALSE(fs::exists(fresh / "data")) << by_job;
    EXPECT_FALSE(fs::exists(fresh / "state" / "session.json")) << by_job;
    // With only the lock left the home counts as fresh again, so the next start would not reset it
    // once more.
    EXPECT_TRUE(is_fresh_home(fresh)) << by_job;
  }

  // Without a lock file, the state folder goes whole as before.
  held.reset();
  fs::remove(lock_path);
  write(fresh / "config.toml", "");
  ASSERT_TRUE(hard_reset_profile(fresh, {cache_}));
  EXPECT_FALSE(fs::exists(fresh / "state"));
}

TEST(StartupJobs, RunOnlyWhatIsNotCompletedAndStopAtTheFirstFailure) {
  // Static, so that the lambda can count without a capture.
  static int runs = 0;
  const std::vector<StartupJob> jobs{
      {[] { return std::string_view("first"); }, [](const StartupJobContext&) -> Status { ++runs; return {}; }},
      {[] { return std::string_view("second"); }, [](const StartupJobContext&) -> Status { return fail("broken"); }},
  };
  const StartupJobContext context{"/home", {}};
  // The list passed in names the completed jobs, and the result names those run now. The first
  // call runs nothing and the second runs "first". In the third, "First" does not match by case,
  // so "first" runs again before "second" fails, which makes two runs in total.
  EXPECT_EQ(build_startup_update_jobs({"first", "second"}, context, jobs)->size(), 0u);
  EXPECT_EQ(build_startup_update_jobs({"second"}, context, jobs), (std::vector<std::string>{"first"}));
  EXPECT_EQ(build_startup_update_jobs({"First"}, context, jobs).error(), "broken");
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace quorex::startup_updates::jobs
