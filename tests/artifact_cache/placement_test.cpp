/*
 * Tests where artifact files go inside the current generation, how the finished ones are listed
 * and how a size budget evicts them. `SetUp` publishes one generation, and `artifact` plants files
 * in it with a chosen size and write time. Path functions and the budget look up the current
 * generation through the pointer, so removing or rotating it changes their result. The walk, by
 * contrast, is given a generation folder directly.
 */
#include "artifact_cache/placement.h"

#include <chrono>
#include <map>

#include "artifact_cache/generation_walk.h"
#include "cache_fixture.h"

namespace quorex::artifact_cache {
namespace {

using namespace testing;

constexpr std::string_view kFingerprint = "0123456789abcdef0123";

class Placement : public CacheTest {
 protected:
  // Publishing is required here, since a generation that was just created is not current and the
  // path functions would refuse.
  void SetUp() override { generation_ = artifact_generation_dir(root(), create_and_publish()); }

  // A file of `size` bytes last written `unix_seconds` after the epoch (negative: before).
  fs::path artifact(const fs::path& relative, std::size_t size, long unix_seconds) {
    const auto path = generation_ / relative;
    fs::create_directories(path.parent_path());
    write_text(path, std::string(size, 'x'));
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(unix_seconds));
    // Filesystem times use a clock of their own, so the Unix time has to be converted; adding the
    // seconds to the file clock's epoch could give another date.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
    return path;
  }

  fs::path generation_;
};

TEST_F(Placement, AddressesAreCheckedFingerprintFirstAndPlacedInTheCurrentGeneration) {
  struct Case {
    std::string_view provider, fingerprint, extension;
    std::string error;
  };
  // The third row has a bad provider, fingerprint and extension at once, and the fingerprint is
  // what gets reported. The first row's fingerprint has 15 digits, the second row's has a `g`.
  const Case cases[] = {
      {"file-meta", "0123456789abcde", "json", "invalid artifact fingerprint"},
      {"file-meta", "0123456789abcdeg", "json", "invalid artifact fingerprint"},
      {"Bad_Id", "0123456789abcdeg", "JPG", "invalid artifact fingerprint"},
      {"file-meta", kFingerprint, "JPG", "invalid artifact extension: JPG"},
      {"file-meta", kFingerprint, "", "invalid artifact extension: "},
      {"file-meta", kFingerprint, "tar.gz", "invalid artifact extension: tar.gz"},
      {"video_thumb", kFingerprint, "jpg", "invalid artifact provider id: video_thumb"},
      {"Video", kFingerprint, "jpg", "invalid artifact provider id: Video"},
      {"", kFingerprint, "jpg", "invalid artifact provider id: "},
      {"../up", kFingerprint, "jpg", "invalid artifact provider id: ../up"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(artifact_file_path(root(), ArtifactNamespace::Metadata, c.provider, 1, c.fingerprint, c.extension)),
              "invalid Artifact Cache: " + c.error)
        << c.provider << " " << c.fingerprint << " " << c.extension;
  }
  EXPECT_FALSE(fs::exists(generation_ / "metadata" / "Video")) << "nothing is created for a refused address";

  auto path = artifact_file_path(root(), ArtifactNamespace::Metadata, "file-meta", 1, "ABCDEF0123456789ab", "json");
  ASSERT_TRUE(path) << error_text(path);
  EXPECT_EQ(*path, generation_ / "metadata" / "file-meta" / "1" / "ABCDEF0123456789ab.json");
  EXPECT_TRUE(fs::is_directory(path->parent_path()));
  // The call makes the folders down to the parent but leaves the file to the caller.
  EXPECT_FALSE(fs::exists(*path));

  // The largest 32-bit unsigned value comes out in full, with no sign or wrap.
  auto dir = artifact_provider_dir(root(), ArtifactNamespace::MediaProxies, "raw-proxy", 4294967295u);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, generation_ / "media-proxies" / "raw-proxy" / "4294967295");
}

TEST_F(Placement, EveryOperationNeedsACurrentGeneration) {
  // The generation folder stays; without the pointer it is simply not current.
  fs::remove(pointer_path());
  const std::string none = "invalid Artifact Cache: Artifact Cache has no current generation";
  EXPECT_EQ(error_text(artifact_provider_dir(root(), ArtifactNamespace::Thumbnails, "image", 1)), none);
  EXPECT_EQ(error_text(artifact_file_path(root(), ArtifactNamespace::Thumbnails, "image", 1, kFingerprint, "jpg")), none);
  EXPECT_EQ(error_text(enforce_artifact_budget(root(), 0)), none);
}

TEST_F(Placement, PathsFollowARotationAtOnce) {
  // This path goes stale with the next rotation, so callers must ask again and not keep it.
  const auto before = *artifact_provider_dir(root(), ArtifactNamespace::Thumbnails, "image", 1);
  auto rotated = rotate_artifact_generation(root(), 5);
  ASSERT_TRUE(rotated);
  const auto after = *artifact_provider_dir(root(), ArtifactNamespace::Thumbnails, "image", 1);
  EXPECT_NE(before, after);
  EXPECT_EQ(after, rotated->dir / "thumbnails" / "image" / "1");
}

TEST_F(Placement, WalkListsFinishedFilesWithoutFollowingLinks) {
  const auto outside = temp_.path() / "outside";
  fs::create_directories(outside);
  write_text(outside / "big.bin", std::string(1000, 'y'));
  artifact("thumbnails/image/1/a.jpg", 3, 100);
  artifact("metadata/file-meta/1/deep/b.json", 5, -100);
  artifact("metadata/file-meta/1/c.tmp.json", 7, 100);
  artifact("metadata/generation.json", 11, 100);
  fs::create_symlink(outside / "big.bin", generation_ / "thumbnails" / "link.jpg");
  fs::create_directory_symlink(outside, generation_ / "media-proxies" / "linked");

  // Left out are the `.tmp.` name, `generation.json` even inside a namespace, and both links,
  // behind which 1000 bytes lie.
  auto entries = walk_artifact_generation(generation_);
  ASSERT_TRUE(entries) << error_text(entries);
  // A map keyed by path makes the comparison independent of the order of the walk.
  std::map<fs::path, std::pair<std::uint64_t, std::int64_t>> found;
  for (const auto& e : *entries) found[e.path] = {e.size_bytes, e.modified_unix_ms};
  // Times are in milliseconds: 100 s gives 100000, and a time before the epoch, here -100 s, gives
  // 0.
  EXPECT_EQ(found, (std::map<fs::path, std::pair<std::uint64_t, std::int64_t>>{
                       {generation_ / "thumbnails/image/1/a.jpg", {3, 100000}},
                       {generation_ / "metadata/file-meta/1/deep/b.json", {5, 0}},
                   }));

  EXPECT_EQ(error_text(walk_artifact_generation(temp_.path() / "absent")),
            "failed to walk Artifact Cache generation: No such file or directory (os error 2)");
}

TEST_F(Placement, EvictionRemovesTheOldestFilesUntilTheGenerationFits) {
  const auto oldest = artifact("thumbnails/image/1/old.jpg", 40, -5000);
  const auto older = artifact("metadata/file-meta/1/older.json", 30, 1000);
  const auto newer = artifact("media-proxies/raw-proxy/2/newer.jpg", 20, 2000);
  const auto newest = artifact("thumbnails/image/1/newest.jpg", 10, 3000);
  const auto unfinished = artifact("thumbnails/image/1/x.tmp.jpg", 500, -9000);
  const auto manifest = generation_ / "generation.json";

  // 40 + 30 + 20 + 10 = 100; the unfinished 500 bytes and the manifest are not in the total.
  auto report = enforce_artifact_budget(root(), 100);
  ASSERT_TRUE(report) << error_text(report);
  EXPECT_EQ(*report, (ArtifactBudgetReport{100, 100, 0})) << "a budget equal to the total deletes nothing";

  // Oldest first: 100 - 40 = 60 is still above 35, 60 - 30 = 30 fits, so two files go and the
  // report reads before, after and number removed.
  report = enforce_artifact_budget(root(), 35);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (ArtifactBudgetReport{100, 30, 2}));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(newer));
  EXPECT_TRUE(fs::exists(newest));

  // Even a budget of 0 takes just the two finished files that are left, 20 + 10 bytes.
  report = enforce_artifact_budget(root(), 0);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (ArtifactBudgetReport{30, 0, 2}));
  EXPECT_TRUE(fs::exists(unfinished));
  EXPECT_TRUE(fs::exists(manifest));
  auto current = open_current_artifact_generation(root());
  EXPECT_TRUE(current && *current) << "the generation itself stays intact";
}

}  // namespace
}  // namespace quorex::artifact_cache
