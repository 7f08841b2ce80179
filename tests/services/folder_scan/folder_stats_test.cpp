/*
 * Checks the counts and statistics gathered by walking a folder, how files are sorted into
 * categories, and how a walk is cancelled by its id. A fixture builds a small tree with fixed
 * sizes and times, so totals can be compared exactly. The scan tests use the registry of ids
 * directly: a registration holds an id, a cancel marks it, and a walk given that id answers
 * "cancelled".
 */
#include "services/folder_scan/folder_stats.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/tree_snapshot.h"
#include "services/folder_scan/folder_scan.h"
#include "support/temp_dir.h"

namespace quorex::folder_scan {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Sets access and modification time alike. AT_SYMLINK_NOFOLLOW stamps the link itself; without it
// the call on the dangling link would fail and the other links would change their targets.
void set_mtime(const fs::path& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Files of five categories, a hidden file, a file from 1969, links to a folder, to a file
// and to nothing, and two nested folders.
class FolderStatsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& root = dir_.path();
    write_text(root / "a.txt", "aaaaa");
    write_text(root / "PHOTO.JPG", "0123456789");
    write_text(root / ".env", "K=v");
    write_text(root / "old.txt", "1969");
    write_text(root / "sub/code.rs", "fn x(){");
    write_text(root / "sub/deep/archive.tar.gz", std::string(20, 'z'));
    fs::create_symlink("sub", root / "link-to-sub");
    fs::create_symlink("a.txt", root / "link-to-file");
    fs::create_symlink("nowhere", root / "dangling");
    // Times are set once everything exists, as writing a file would refresh its time. The folders
    // sub and deep aren't stamped and keep the time of the test run.
    for (const auto* name :
         {"PHOTO.JPG", ".env", "sub/deep/archive.tar.gz", "link-to-sub", "link-to-file", "dangling"}) {
      set_mtime(root / name, 1'400'000'000);
    }
    set_mtime(root / "a.txt", 1'000'000'000);
    set_mtime(root / "sub/code.rs", 1'700'000'000);
    // One day before the epoch, so the time is negative.
    set_mtime(root / "old.txt", -86'400);
  }
  std::string root() const { return dir_.path().string(); }

  testing::TempDir dir_;
};

TEST_F(FolderStatsTree, CountsEverythingBelowWithoutEnteringLinks) {
  auto counts = count_folder_entries(root(), std::nullopt);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->total_folders, 3u);  // sub, deep, link-to-sub
  // Six regular files plus link-to-file and dangling. The link to a folder counts as a folder but
  // isn't entered, or code.rs and the archive would be counted twice.
  EXPECT_EQ(counts->total_files, 8u);
}

TEST_F(FolderStatsTree, MeasuresSizesKindsHiddenFilesAndTimes) {
  auto stats = compute_folder_stats(root(), std::nullopt);
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ(stats->total_folders, 3u);
  EXPECT_EQ(stats->total_files, 8u);
  EXPECT_EQ(stats->hidden_files, 1u);
  // Links count with their own size: the length of their target text.
  EXPECT_EQ(stats->total_size, 5u + 10 + 3 + 4 + 7 + 20 + 5 + 7);
  // The file from 1969 is older but doesn't count, as its time lies before the epoch.
  EXPECT_EQ(stats->oldest_modified, 1'000'000'000);
  // The folders were changed later than this, so their own times must stay out of the result.
  EXPECT_EQ(stats->newest_modified, 1'700'000'000);

  struct Kind {
    std::string category;
    std::uint64_t count, bytes;
    std::string color;
  };
  // Ordered by bytes, largest first. Other is .env with 3 bytes plus the two file links with 5 and
  // 7, making 15; the links are sorted by their own names, which have no extension. Documents is
  // a.txt and old.txt, 5 + 4 = 9.
  const std::vector<Kind> expected = {{"Archives", 1, 20, "#6366f1"},
                                      {"Other", 3, 15, "#6b7280"},
                                      {"Images", 1, 10, "#10b981"},
                                      {"Documents", 2, 9, "#3b82f6"},
                                      {"Code", 1, 7, "#ec4899"}};
  ASSERT_EQ(stats->file_types.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& got = stats->file_types[i];
    EXPECT_EQ(got.category, expected[i].category);
    EXPECT_EQ(got.count, expected[i].count) << got.category;
    EXPECT_EQ(got.bytes, expected[i].bytes) << got.category;
    // The share is by bytes, not by number of files: archives have 20 of 61 bytes, about 32.8
    // percent.
    EXPECT_DOUBLE_EQ(got.percentage, static_cast<double>(expected[i].bytes) / 61.0 * 100.0) << got.category;
    EXPECT_EQ(got.color, expected[i].color);
  }
}

TEST(FolderStats, EmptyFolderAndPathsThatAreNoFolders) {
  testing::TempDir dir;
  auto stats = compute_folder_stats(dir.path().string(), std::nullopt);
  ASSERT_TRUE(stats);
  // With no files there is no oldest or newest time, and both are written as null instead of zero.
  EXPECT_EQ(*json::to_json(*stats),
            R"({"total_files":0,"total_folders":0,"total_size":0,"hidden_files":0,"file_types":[],)"
            R"("oldest_modified":null,"newest_modified":null})");

  write_text(dir.path() / "file", "x");
  // A plain file and a missing path get the same message, from both functions.
  for (const auto& path : {dir.path() / "file", dir.path() / "missing"}) {
    EXPECT_EQ(count_folder_entries(path.string(), std::nullopt).error(), "Path does not exist or is not a directory");
    EXPECT_EQ(compute_folder_stats(path.string(), std::nullopt).error(), "Path does not exist or is not a directory");
  }
}

TEST(FolderStats, EmptyFilesShareNothing) {
  // The byte total is zero here, and dividing by it would give NaN; the share has to be 0. A label
  // without a colour of its own gets the one used for Other.
  auto stats = file_type_stats({{"Images", 2, 0}, {"Unlisted", 1, 0}});
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].percentage, 0.0);
  EXPECT_EQ(stats[1].percentage, 0.0);
  EXPECT_EQ(stats[1].color, "#6b7280");
}

TEST(StatsCategory, ChosenByTheLowerCasedLastExtension) {
  // A leading dot alone starts no extension, so .env is Other, while .config.json goes by json. An
  // empty extension and one that isn't valid UTF-8 also fall to Other.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PHOTO.JPG", "Images"},        {".env", "Other"},
      {"archive.tar.gz", "Archives"}, {"App.Svelte", "Code"},
      {"model.GLTF", "3D Models"},    {"font.woff2", "Fonts"},
      {"table.parquet", "Data"},      {"setup.msi", "Executables"},
      {"clip.webm", "Videos"},        {"song.FLAC", "Audio"},
      {"report.docx", "Documents"},   {"trailing.", "Other"},
      {"noextension", "Other"},       {"bad.t\xffxt", "Other"},
      {".config.json", "Code"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(stats_category_of(name).label, label) << name;
}

TEST(FolderScan, ACancelledScanAnswersCancelledAndLaterCancelsAreHarmless) {
  testing::TempDir dir;
  write_text(dir.path() / "f", "x");
  {
    // The walk joins the flag already registered under its id.
    auto held = register_folder_scan("scan-1");
    ASSERT_TRUE(held);
    ASSERT_TRUE(cancel_folder_scan("scan-1"));
    EXPECT_EQ(count_folder_entries(dir.path().string(), "scan-1").error(), "cancelled");
    EXPECT_EQ(compute_folder_stats(dir.path().string(), "scan-1").error(), "cancelled");
  }
  // The id is forgotten once its last holder is gone.
  EXPECT_FALSE(folder_scan_registered("scan-1"));
  // Cancelling an unknown id still answers true, and leaves no mark behind: the walk below reuses
  // the id and counts its one file.
  EXPECT_TRUE(cancel_folder_scan("scan-1"));
  EXPECT_TRUE(cancel_folder_scan("never-registered"));
  EXPECT_EQ(count_folder_entries(dir.path().string(), "scan-1")->total_files, 1u);
  EXPECT_FALSE(folder_scan_registered("scan-1"));
}

TEST(FolderScan, AnIdSharedByTwoWalksStaysCancellableUntilBothEnd) {
  // An optional lets the first registration be ended early by reset while the second lives on.
  std::optional<FolderScanRegistration> first;
  first.emplace(std::move(*register_folder_scan("shared")));
  auto second = std::move(*register_folder_scan("shared"));
  first.reset();
  // Ending one holder must not drop the shared id, or the cancel that follows would no longer
  // reach the second.
  EXPECT_TRUE(folder_scan_registered("shared"));
  ASSERT_TRUE(cancel_folder_scan("shared"));
  EXPECT_TRUE(second.cancelled());
}

}  // namespace
}  // namespace quorex::folder_scan
