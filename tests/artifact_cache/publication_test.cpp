/*
 * Tests how a generation becomes the current one: by publishing, by rotation, and by the repairing
 * `ensure_current_artifact_generation`. Publishing takes the generation the caller believes to be
 * current and goes ahead just when the pointer agrees, under a lock that fails at once when held.
 * Rotation creates and publishes in one call, and the sweep later clears what it left behind.
 * After refused attempts the tests look at the pointer again, which must still name the former
 * generation.
 */
#include "artifact_cache/publication.h"

#include <chrono>
#include <functional>

#include "cache_fixture.h"

namespace quorex::artifact_cache {
namespace {

using namespace testing;

using Publication = CacheTest;

TEST_F(Publication, PublishesOnlyOverTheExpectedGeneration) {
  const auto first = create();
  auto published = publish_artifact_generation(root(), first, std::nullopt, 111);
  ASSERT_TRUE(published) << error_text(published);
  EXPECT_EQ(published->dir, artifact_generation_dir(root(), first));
  EXPECT_EQ(read_text(pointer_path()), *encode_checksummed_document(CurrentGenerationPointer{1, first, 111}));
  // The lock file stays after publishing; its presence does not mean that the lock is held.
  EXPECT_TRUE(fs::exists(root() / ".publish.lock"));

  const auto second = create();
  // `std::nullopt` means that nothing is expected to be current, not that the check is skipped.
  EXPECT_EQ(error_text(publish_artifact_generation(root(), second, std::nullopt, 222)),
            "artifact generation changed while publishing (expected None, found Some(" + first.to_string() + "))");
  const auto stranger = GenerationId::random();
  EXPECT_EQ(error_text(publish_artifact_generation(root(), second, stranger, 222)),
            "artifact generation changed while publishing (expected Some(" + stranger.to_string() + "), found Some(" +
                first.to_string() + "))");
  EXPECT_EQ(current_id(), first);

  // Republishing the current generation only renews its time.
  ASSERT_TRUE(publish_artifact_generation(root(), first, first, 333));
  EXPECT_EQ((*read_current_generation_pointer(root()))->published_at_unix_ms, 333u);

  // Two rotations from the same generation: the second finds the first's result.
  ASSERT_TRUE(publish_artifact_generation(root(), second, first, 444));
  const auto third = create();
  // `first` was right until the publication just above; a late caller is refused instead of
  // overwriting `second`.
  EXPECT_EQ(error_text(publish_artifact_generation(root(), third, first, 555)),
            "artifact generation changed while publishing (expected Some(" + first.to_string() + "), found Some(" +
                second.to_string() + "))");
  EXPECT_EQ(current_id(), second);
}

TEST_F(Publication, OnlyACompleteGenerationIsPublished) {
  const auto current = create_and_publish();
  // The bytes of the pointer are kept to prove that the two refusals below did not rewrite it.
  const auto before = read_text(pointer_path());

  const auto absent = GenerationId::random();
  EXPECT_EQ(error_text(publish_artifact_generation(root(), absent, current, 1)),
            "artifact generation is missing: " + absent.to_string());
  const auto reserved = GenerationId::random();
  // A bare folder with a valid name exists but lacks its manifest, which is enough to refuse it.
  fs::create_directories(artifact_generation_dir(root(), reserved));
  EXPECT_EQ(error_text(publish_artifact_generation(root(), reserved, current, 1)),
            "failed to inspect checksummed Artifact Cache document: No such file or directory (os error 2)");
  EXPECT_EQ(read_text(pointer_path()), before);
}

TEST_F(Publication, ASecondPublisherIsBusyAtOnce) {
  const auto current = create_and_publish();
  const auto next = create();
  const auto before = read_text(pointer_path());
  {
    // `held` keeps the lock until this block ends; the publication after the block succeeds
    // because it is gone.
    auto held = lock_artifact_publication(root());
    ASSERT_TRUE(held) << error_text(held);
    const auto started = std::chrono::steady_clock::now();
    // The contender runs in the same thread as the holder, so waiting for the lock would never
    // end; it has to fail at once.
    auto contender = publish_artifact_generation(root(), next, current, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    ASSERT_FALSE(contender);
    EXPECT_TRUE(contender.error().is<ArtifactCacheError::Busy>());
    EXPECT_EQ(contender.error().text(), "artifact generation publisher is busy");
    EXPECT_EQ(error_text(rotate_artifact_generation(root(), 1)), "artifact generation publisher is busy");
    EXPECT_EQ(error_text(ensure_current_artifact_generation(root(), 1)), "ok") << "an intact current needs no lock";
    EXPECT_EQ(read_text(pointer_path()), before);
  }
  EXPECT_TRUE(publish_artifact_generation(root(), next, current, 1));
}

TEST_F(Publication, RotationPublishesAFreshGenerationAndLeavesTheOldOneForTheSweep) {
  // Nothing is current yet, and rotation copes with that too, creating the root on the way.
  auto first = rotate_artifact_generation(root(), 10);
  ASSERT_TRUE(first) << error_text(first);
  const auto old_id = first->manifest.generation_id;
  // Gives the old generation some content, so that the sweep has to remove a folder that is not
  // empty.
  write_text(first->dir / "thumbnails" / "a.jpg", "x");

  auto second = rotate_artifact_generation(root(), 20);
  ASSERT_TRUE(second) << error_text(second);
  EXPECT_NE(second->manifest.generation_id, old_id);
  EXPECT_EQ(second->manifest.created_at_unix_ms, 20u);
  EXPECT_EQ(current_id(), second->manifest.generation_id);
  EXPECT_TRUE(fs::exists(first->dir / "thumbnails" / "a.jpg"));

  auto sweep = remove_stale_artifact_generations(root());
  ASSERT_TRUE(sweep);
  EXPECT_EQ(sweep->removed, 1u);
  EXPECT_FALSE(fs::exists(first->dir));
}

TEST_F(Publication, EnsureKeepsAnIntactCurrentAndCreatesOneWhenNone) {
  auto created = ensure_current_artifact_generation(root(), 77);
  ASSERT_TRUE(created) << error_text(created);
  EXPECT_EQ(created->manifest.created_at_unix_ms, 77u);
  EXPECT_EQ((*read_current_generation_pointer(root()))->published_at_unix_ms, 77u);

  // With an intact current generation the time 88 goes into no new one: the id stays and there is
  // still one folder.
  auto again = ensure_current_artifact_generation(root(), 88);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->manifest.generation_id, created->manifest.generation_id);
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "generations"), fs::directory_iterator()), 1);
}

// A pointer that can never open again would otherwise stop every start-up for good.
TEST_F(Publication, EnsureReplacesADamagedCurrentGeneration) {
  struct Case {
    const char* what;
    // Gets the id of the generation that is current and must leave the cache unable to open it.
    std::function<void(const GenerationId& current)> damage;
  };
  const std::vector<Case> cases = {
      {"pointer is not JSON", [this](auto&) { write_text(pointer_path(), "{\"payload\": "); }},
      {"pointer is empty", [this](auto&) { write_text(pointer_path(), ""); }},
      {"pointer edited",
       [this](auto&) {
         auto text = read_text(pointer_path());
         // `create_and_publish` publishes at time 2000; the edit keeps the length and the JSON
         // valid but not the checksum.
         text.replace(text.find("2000"), 4, "2001");
         write_text(pointer_path(), text);
       }},
      {"pointer of format 2", [this](auto& id) { write_document(pointer_path(), CurrentGenerationPointer{2, id, 1}); }},
      {"generation removed", [this](auto& id) { fs::remove_all(artifact_generation_dir(root(), id)); }},
      {"manifest removed", [this](auto& id) { fs::remove(artifact_generation_dir(root(), id) / "generation.json"); }},
      {"namespace removed", [this](auto& id) { fs::remove(artifact_generation_dir(root(), id) / "metadata"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto damaged = create_and_publish();
    c.damage(damaged);
    ASSERT_FALSE(open_current_artifact_generation(root())) << "the case must damage the cache";

    auto repaired = ensure_current_artifact_generation(root(), 99);
    ASSERT_TRUE(repaired) << error_text(repaired);
    // Repair means a new generation, not mending the old one, so artifacts in the old one are no
    // longer reached through the pointer.
    EXPECT_NE(repaired->manifest.generation_id, damaged);
    EXPECT_EQ(current_id(), repaired->manifest.generation_id);
    fs::remove_all(root());
  }
}

TEST_F(Publication, EnsureStillReportsWhatItCannotRepair) {
  create_and_publish();
  write_text(pointer_path(), "garbage");
  {
    auto held = lock_artifact_publication(root());
    ASSERT_TRUE(held);
    // Repair has to publish and so needs the lock, unlike the case of an intact current
    // generation.
    EXPECT_EQ(error_text(ensure_current_artifact_generation(root(), 1)), "artifact generation publisher is busy");
  }
  EXPECT_EQ(read_text(pointer_path()), "garbage");

  const auto file_root = temp_.path() / "file-root";
  write_text(file_root, "");
  // A root that is itself a file cannot be cured by a new generation, so the error reaches the
  // caller.
  EXPECT_EQ(error_text(ensure_current_artifact_generation(file_root, 1)),
            "invalid Artifact Cache: Artifact Cache root is not an owned directory: " + file_root.string());
}

}  // namespace
}  // namespace quorex::artifact_cache
