/*
 * Tests the artifact cache from activation to eviction on real folders. The cache keeps its files
 * in a generation folder named by a pointer file, and a reset moves the pointer to a new
 * generation and removes the old one. Activation repairs a damaged pointer by starting a new
 * generation, whereas a reset reports it as an error. Writers pass the size of each new file to
 * trim_artifact_cache_to_budget, which keeps a running total and evicts old files once the budget
 * is exceeded.
 */
#include "artifact_cache/artifact_cache.h"

#include <functional>

#include "cache_fixture.h"

namespace quorex::artifact_cache {
namespace {

using namespace testing;

// 32 lowercase hex digits, which become the stem of the artifact's file name.
constexpr std::string_view kFingerprint = "00112233445566778899aabbccddeeff";

class MediaNamespaces : public CacheTest {
 protected:
  fs::path app_cache() const { return temp_.path(); }

  // Uses EXPECT_TRUE because ASSERT_TRUE cannot return from a function that yields a value.
  // Callers get nullptr on failure and must check for it.
  std::shared_ptr<ArtifactCache> activate() {
    auto cache = activate_artifact_cache(app_cache());
    EXPECT_TRUE(cache) << (cache ? "" : cache.error());
    return cache ? *cache : nullptr;
  }

  // Writes straight into the namespace folder. The running total does not learn of the file until
  // a test passes its size to the trim call.
  fs::path store(ArtifactCache& cache, ArtifactNamespace ns, std::string_view name, std::size_t size) {
    const auto dir = *artifact_namespace_dir(cache, ns, "test", 1);
    write_text(dir / name, std::string(size, 'z'));
    return dir / name;
  }
};

TEST_F(MediaNamespaces, ActivationPublishesAGenerationAndClearsOlderCacheFolders) {
  for (const char* name : {"thumbnails", "metadata", "raw-proxies", "keep"}) {
    fs::create_directories(app_cache() / name / "inner");
  }
  const auto cache = activate();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->root(), app_cache() / "artifact-cache");
  // 2 × 1024 × 1024 × 1024 bytes, or 2 GiB.
  EXPECT_EQ(cache->budget_bytes(), 2147483648u);
  EXPECT_TRUE(current_id());
  for (const char* name : {"thumbnails", "metadata", "raw-proxies"}) EXPECT_FALSE(fs::exists(app_cache() / name)) << name;
  // Folders with other names are not touched, even directly beside the cache.
  EXPECT_TRUE(fs::exists(app_cache() / "keep" / "inner"));

  // A second start keeps the generation and sweeps what an interrupted rotation left.
  const auto current = current_id();
  // Makes a generation that the pointer does not name, as would be left if the work stopped before
  // the pointer was switched.
  const auto leftover = create();
  const auto again = activate();
  ASSERT_TRUE(again);
  EXPECT_EQ(current_id(), current);
  EXPECT_FALSE(fs::exists(artifact_generation_dir(root(), leftover)));
  EXPECT_EQ(again->removed_generations(), 1u);
}

TEST_F(MediaNamespaces, ADamagedCurrentGenerationDoesNotStopActivation) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"pointer truncated", [this] { write_text(pointer_path(), read_text(pointer_path()).substr(0, 40)); }},
      {"checksum tampered",
       [this] {
         auto text = read_text(pointer_path());
         // The searched text is 13 characters long, so at lands on the first character of the
         // checksum. Swapping 0 and 1 there, or writing 0 over anything else, always changes the
         // value and keeps the file well formed.
         auto at = text.find("\"checksum\": \"") + 13;
         text[at] = text[at] == '0' ? '1' : '0';
         write_text(pointer_path(), text);
       }},
      {"generation deleted", [this] { fs::remove_all(root() / "generations"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(activate());
    const auto before = current_id();
    c.damage();
    const auto cache = activate();
    ASSERT_TRUE(cache);
    const auto after = current_id();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    // Exactly one folder may remain, the one the new pointer names.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "generations"), fs::directory_iterator()), 1)
        << "the damaged generation is swept";
    // Lets the next case start with no cache at all.
    fs::remove_all(root());
  }
}

TEST_F(MediaNamespaces, ActivationReportsAnUnusableRootAsText) {
  fs::create_directory(temp_.path() / "real");
  // The link leads to a real directory and is still refused: the root has to be a directory
  // itself, so the cache never works in a folder elsewhere.
  fs::create_directory_symlink(temp_.path() / "real", root());
  // Called directly because the activate() helper would record the expected failure as a test
  // failure.
  auto cache = activate_artifact_cache(app_cache());
  ASSERT_FALSE(cache);
  EXPECT_EQ(cache.error(), "invalid Artifact Cache: Artifact Cache root is not an owned directory: " + root().string());
}

TEST_F(MediaNamespaces, PathsAndStatusWorkThroughTheHandle) {
  const auto cache = activate();
  ASSERT_TRUE(cache);
  // The underscore makes the provider ID invalid and, below, the capitals make the extension
  // invalid. Both are refused before a path is formed.
  EXPECT_EQ(artifact_file_path(*cache, ArtifactNamespace::Thumbnails, "video_thumb", 1, kFingerprint, "jpg").error(),
            "invalid Artifact Cache: invalid artifact provider id: video_thumb");
  EXPECT_EQ(artifact_file_path(*cache, ArtifactNamespace::Thumbnails, "video-thumb", 1, kFingerprint, "JPG").error(),
            "invalid Artifact Cache: invalid artifact extension: JPG");
  auto path = artifact_file_path(*cache, ArtifactNamespace::Thumbnails, "video-thumb", 1, kFingerprint, "jpg");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->filename(), std::string(kFingerprint) + ".jpg");

  store(*cache, ArtifactNamespace::Thumbnails, "a.jpg", 10);
  store(*cache, ArtifactNamespace::Metadata, "b.json", 5);
  // The .tmp part marks an unfinished write, so its 100 bytes are left out and the totals stay at
  // 10 + 5 = 15 bytes in 2 files.
  store(*cache, ArtifactNamespace::Thumbnails, "x.tmp.jpg", 100);
  auto status = artifact_cache_status(*cache);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->root, root().string());
  EXPECT_EQ(status->total_bytes, 15u);
  EXPECT_EQ(status->file_count, 2u);

  // Without a pointer there is no current generation, so the status is an empty cache rather than
  // an error, although the files are still on disk.
  fs::remove(pointer_path());
  status = artifact_cache_status(*cache);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->total_bytes, 0u);
  EXPECT_EQ(status->file_count, 0u);
}

TEST_F(MediaNamespaces, ResetEmptiesEveryNamespace) {
  const auto cache = activate();
  ASSERT_TRUE(cache);
  const auto before = current_id();
  const auto thumbnail = store(*cache, ArtifactNamespace::Thumbnails, "a.jpg", 10);
  const auto metadata = store(*cache, ArtifactNamespace::Metadata, "b.json", 10);
  ASSERT_TRUE(reset_artifact_cache(*cache));
  EXPECT_NE(current_id(), before);
  EXPECT_FALSE(fs::exists(thumbnail));
  EXPECT_FALSE(fs::exists(metadata));
  // The whole folder of the old generation goes, not just the files in it.
  EXPECT_FALSE(fs::exists(artifact_generation_dir(root(), *before)));
  EXPECT_EQ(artifact_cache_status(*cache)->file_count, 0u);

  // Unlike a missing pointer in the status call, an unreadable one makes the reset fail.
  write_text(pointer_path(), "damaged");
  auto failed = reset_artifact_cache(*cache);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("invalid Artifact Cache: failed to decode ")) << failed.error();
}

// Sparse files: sizes count, not the blocks on disk.
TEST_F(MediaNamespaces, BudgetOfTwoGibibytesEvictsTheOldestFileOnly) {
  const auto cache = activate();
  ASSERT_TRUE(cache);
  const auto oldest = store(*cache, ArtifactNamespace::Thumbnails, "old.jpg", 1);
  // Sets the file clearly apart in age, since files written in quick succession could carry almost
  // equal times.
  fs::last_write_time(oldest, fs::file_time_type::clock::now() - std::chrono::hours(2));
  for (const char* name : {"half-1.bin", "half-2.bin"}) {
    const auto half = store(*cache, ArtifactNamespace::MediaProxies, name, 0);
    // Two files of 2^30 bytes fill the budget of 2^31 exactly, and the file of 1 byte tips it
    // over. Removing that one file is enough, so both large files must survive.
    fs::resize_file(half, std::uint64_t{1} << 30);
  }
  auto report = trim_artifact_cache_to_budget(*cache, 0);
  ASSERT_TRUE(report) << report.error();
  // The report holds the bytes before, the bytes after and the number of files removed.
  EXPECT_EQ(*report, (ArtifactBudgetReport{(std::uint64_t{1} << 31) + 1, std::uint64_t{1} << 31, 1}));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_EQ(cache->evicted_files(), 1u);

  report = trim_artifact_cache_to_budget(*cache, 0);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->removed_files, 0u) << "exactly the budget stays";
}

// Writers keep a running total: the generation is walked once to start it and again only to
// evict when the total passes the budget.
TEST_F(MediaNamespaces, WritesKeepARunningTotalAndWalkOnlyToEvict) {
  ASSERT_TRUE(activate());
  // A second handle on the activated root, with a budget of 100 bytes so that small files can
  // exceed it. Activation has to come first to publish the generation.
  ArtifactCache cache(root(), 100);
  const auto oldest = store(cache, ArtifactNamespace::Thumbnails, "old.jpg", 60);
  fs::last_write_time(oldest, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // The first call walks the folder and already finds the new file, so the 60 passed in is not
  // added again; otherwise the total would be 120.
  auto report = trim_artifact_cache_to_budget(cache, 60);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(*report, (ArtifactBudgetReport{60, 60, 0}));

  // A file the tally was not told of is not seen: nothing walks the generation.
  store(cache, ArtifactNamespace::Thumbnails, "untold.jpg", 30);
  report = trim_artifact_cache_to_budget(cache, 10);
  // 60 + 10 = 70, while the folder really holds 90 bytes.
  EXPECT_EQ(*report, (ArtifactBudgetReport{70, 70, 0}));

  // Past the budget the walk evicts the oldest and the total starts again from what is left.
  store(cache, ArtifactNamespace::Thumbnails, "new.jpg", 40);
  // The total becomes 70 + 40 = 110, which is over 100 and triggers the walk. The walk finds 60 +
  // 30 + 40 = 130 bytes, untold.jpg included, and removing old.jpg leaves 70.
  report = trim_artifact_cache_to_budget(cache, 40);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(*report, (ArtifactBudgetReport{130, 70, 1}));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_EQ(trim_artifact_cache_to_budget(cache, 0)->total_bytes, 70u);

  // A reset starts the total of the fresh generation at zero.
  ASSERT_TRUE(reset_artifact_cache(cache));
  // No file is written here, so the 5 can only be the size passed in, added to a total of zero.
  EXPECT_EQ(trim_artifact_cache_to_budget(cache, 5)->total_bytes, 5u);
}

}  // namespace
}  // namespace quorex::artifact_cache
