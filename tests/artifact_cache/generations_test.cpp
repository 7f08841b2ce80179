/*
 * Tests how generation folders are created, opened, made current and swept away. A generation is a
 * folder under `generations` with a checksummed `generation.json` and four namespace folders, and
 * opening it checks these parts again. What is current is decided by the pointer file alone, which
 * these tests write by hand with `write_document` instead of publishing. The tests build a valid
 * cache through the fixture, then change the disk and compare results and error texts.
 */
#include "artifact_cache/generations.h"

#include <functional>

#include "cache_fixture.h"

namespace quorex::artifact_cache {
namespace {

using namespace testing;

using Generations = CacheTest;

TEST_F(Generations, CreatedGenerationHasItsManifestAndNamespaceFolders) {
  const auto id = create(1234);
  const auto dir = artifact_generation_dir(root(), id);
  EXPECT_EQ(dir, root() / "generations" / id.to_string());
  for (const char* name : {"thumbnails", "metadata", "media-proxies", "provider-payloads"}) {
    EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  }
  auto manifest = open_artifact_generation(root(), id);
  ASSERT_TRUE(manifest) << error_text(manifest);
  EXPECT_EQ(*manifest, new_manifest(id, 1234));
  EXPECT_EQ(read_text(dir / "generation.json"), *encode_checksummed_document(new_manifest(id, 1234)));
}

TEST_F(Generations, CreatingOverAnExistingDirectoryFailsAndLeavesItAlone) {
  const auto id = GenerationId::random();
  const auto dir = artifact_generation_dir(root(), id);
  fs::create_directories(dir);
  // The marker shows whether the refused creation touched the folder; the check below for
  // `generation.json` shows that it added no manifest either.
  write_text(dir / "marker", "mine");
  EXPECT_EQ(error_text(create_artifact_generation(root(), id, 1)), "artifact generation already exists: " + id.to_string());
  EXPECT_EQ(read_text(dir / "marker"), "mine");
  EXPECT_FALSE(fs::exists(dir / "generation.json"));
}

TEST_F(Generations, OpeningRefusesEveryDamagedGeneration) {
  struct Case {
    const char* what;
    // Runs on a freshly created, intact generation; `dir` and `id` are that generation's.
    std::function<void(const fs::path& dir, const GenerationId& id)> damage;
    std::string error;  // <G>: the generation's id, <DIR>: its folder
  };
  const GenerationId other = GenerationId::random();
  const std::vector<Case> cases = {
      {"removed", [](auto& dir, auto&) { fs::remove_all(dir); }, "artifact generation is missing: <G>"},
      {"a link to a generation",
       [this](auto& dir, auto&) {
         // The whole generation is kept and just moved, so the link in its place is the one thing
         // to object to.
         const auto real = root() / "elsewhere";
         fs::rename(dir, real);
         fs::create_directory_symlink(real, dir);
       },
       "invalid Artifact Cache: generation <G> is not an owned directory"},
      {"manifest of another generation",
       [&](auto& dir, auto&) { write_document(dir / "generation.json", new_manifest(other, 1)); },
       "invalid Artifact Cache: generation <G> has incompatible identity or format"},
      {"format 2",
       [this](auto& dir, auto& id) {
         auto manifest = new_manifest(id, 1);
         manifest.format_version = 2;
         // `write_document` computes a new, matching checksum, so the error has to come from the
         // format check and not from the checksum.
         write_document(dir / "generation.json", manifest);
       },
       "invalid Artifact Cache: generation <G> has incompatible identity or format"},
      {"namespaces reordered",
       [this](auto& dir, auto& id) {
         auto manifest = new_manifest(id, 1);
         // The same four names in another order are refused, so the list is compared as a
         // sequence.
         std::swap(manifest.namespaces[0], manifest.namespaces[1]);
         write_document(dir / "generation.json", manifest);
       },
       "invalid Artifact Cache: generation <G> has an unexpected namespace contract"},
      {"a fifth namespace",
       [this](auto& dir, auto& id) {
         auto manifest = new_manifest(id, 1);
         manifest.namespaces.push_back("extra");
         write_document(dir / "generation.json", manifest);
       },
       "invalid Artifact Cache: generation <G> has an unexpected namespace contract"},
      {"manifest edited by hand",
       [](auto& dir, auto&) {
         auto text = read_text(dir / "generation.json");
         // The text searched for is 20 characters long, and its last digit comes from `create(1)`
         // below. The result stays valid JSON while the stored checksum still belongs to the value
         // 1.
         text.replace(text.find("\"createdAtUnixMs\": 1"), 20, "\"createdAtUnixMs\": 2");
         write_text(dir / "generation.json", text);
       },
       "invalid Artifact Cache: checksum mismatch for <DIR>/generation.json"},
      {"manifest gone", [](auto& dir, auto&) { fs::remove(dir / "generation.json"); },
       "failed to inspect checksummed Artifact Cache document: No such file or directory (os error 2)"},
      {"namespace replaced by a link",
       [this](auto& dir, auto&) {
         fs::remove(dir / "metadata");
         fs::create_directory(root() / "outside");
         fs::create_directory_symlink(root() / "outside", dir / "metadata");
       },
       "invalid Artifact Cache: generation <G> namespace metadata is not an owned directory"},
      {"namespace replaced by a file",
       [](auto& dir, auto&) {
         fs::remove(dir / "provider-payloads");
         write_text(dir / "provider-payloads", "");
       },
       "invalid Artifact Cache: generation <G> namespace provider-payloads is not an owned directory"},
      {"namespace gone", [](auto& dir, auto&) { fs::remove(dir / "thumbnails"); },
       "failed to inspect artifact namespace: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const auto id = create(1);
    const auto dir = artifact_generation_dir(root(), id);
    c.damage(dir, id);
    std::string expected = c.error;
    // Fills in the id and folder that exist just at run time. One replacement per mark is enough,
    // as no expected text holds the same mark twice.
    for (auto [mark, value] : {std::pair{"<G>", id.to_string()}, std::pair{"<DIR>", dir.string()}}) {
      if (auto at = expected.find(mark); at != std::string::npos) expected.replace(at, std::string_view(mark).size(), value);
    }
    EXPECT_EQ(error_text(open_artifact_generation(root(), id)), expected) << c.what;
    // The next case starts from an absent root, without leftovers such as `elsewhere` or
    // `outside`.
    fs::remove_all(root());
  }
}

TEST_F(Generations, RootAndGenerationsFolderMustBeRealFolders) {
  EXPECT_TRUE(prepare_artifact_cache_root(root()));
  EXPECT_TRUE(fs::is_directory(root() / "generations"));
  EXPECT_TRUE(prepare_artifact_cache_root(root()));

  const auto linked = temp_.path() / "linked";
  // The link leads to the root that was just accepted, so it is refused for being a link.
  fs::create_directory_symlink(root(), linked);
  EXPECT_EQ(error_text(prepare_artifact_cache_root(linked)),
            "invalid Artifact Cache: Artifact Cache root is not an owned directory: " + linked.string());
  EXPECT_EQ(error_text(create_artifact_generation(linked, GenerationId::random(), 1)),
            "invalid Artifact Cache: Artifact Cache root is not an owned directory: " + linked.string());

  // `fs::remove` throws on a folder that is not empty, so this line also relies on the refused
  // creation above having left nothing in `generations`.
  fs::remove(root() / "generations");
  write_text(root() / "generations", "");
  EXPECT_EQ(error_text(prepare_artifact_cache_root(root())),
            "invalid Artifact Cache: artifact generations directory is not an owned directory: " +
                (root() / "generations").string());

  const auto blocked = temp_.path() / "file";
  write_text(blocked, "");
  // The parent of the new root is a regular file, so creating the folder fails in the system call
  // and the text carries the system's own error, ENOTDIR.
  auto under_file = prepare_artifact_cache_root(blocked / "cache");
  EXPECT_EQ(error_text(under_file), "failed to create Artifact Cache root: Not a directory (os error 20)");
}

TEST_F(Generations, CurrentPointerIsOptionalButMustVerify) {
  create();
  // The result has two layers: the outer one tells whether the look-up worked, the inner one
  // whether anything is current.
  auto none = open_current_artifact_generation(root());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none) << "generation folders alone make nothing current";

  const auto id = create();
  // Format 2 with a valid checksum: reading the pointer succeeds, while opening what it names
  // refuses the format.
  write_document(pointer_path(), CurrentGenerationPointer{2, id, 5});
  auto pointer = read_current_generation_pointer(root());
  ASSERT_TRUE(pointer && *pointer) << "the reader does not check the format";
  EXPECT_EQ((*pointer)->format_version, 2u);
  EXPECT_EQ(error_text(open_current_artifact_generation(root())),
            "invalid Artifact Cache: current pointer has an incompatible format");

  write_document(pointer_path(), CurrentGenerationPointer{1, id, 5});
  auto current = open_current_artifact_generation(root());
  ASSERT_TRUE(current && *current);
  EXPECT_EQ((*current)->dir, artifact_generation_dir(root(), id));
  EXPECT_EQ((*current)->manifest.generation_id, id);

  // A pointer to a vanished generation is an error and not the same as having no current one.
  fs::remove_all(artifact_generation_dir(root(), id));
  EXPECT_EQ(error_text(open_current_artifact_generation(root())), "artifact generation is missing: " + id.to_string());
}

TEST_F(Generations, SweepRemovesEveryGenerationButTheCurrentOne) {
  const auto current = create();
  write_document(pointer_path(), CurrentGenerationPointer{1, current, 5});
  const auto stale = create();
  const auto braced = GenerationId::random();
  fs::create_directories(root() / "generations" / ("{" + braced.to_string() + "}") / "thumbnails");
  // A plain file named like an id cannot be removed as a generation: it counts as failed and
  // stays.
  const auto as_file = GenerationId::random();
  write_text(root() / "generations" / as_file.to_string(), "");
  fs::create_directory(root() / "generations" / "not-a-uuid");
  write_text(root() / "generations" / "notes.txt", "");

  auto sweep = remove_stale_artifact_generations(root());
  ASSERT_TRUE(sweep) << error_text(sweep);
  // Removed are `stale` and the folder whose id is in braces, failed is the file named like an id;
  // `not-a-uuid` and `notes.txt` enter neither count.
  EXPECT_EQ(sweep->removed, 2u);
  EXPECT_EQ(sweep->failed, 1u);
  EXPECT_TRUE(fs::exists(artifact_generation_dir(root(), current)));
  EXPECT_FALSE(fs::exists(artifact_generation_dir(root(), stale)));
  EXPECT_TRUE(fs::exists(root() / "generations" / as_file.to_string()));
  EXPECT_TRUE(fs::exists(root() / "generations" / "not-a-uuid"));
  EXPECT_TRUE(fs::exists(root() / "generations" / "notes.txt"));

  fs::remove(pointer_path());
  sweep = remove_stale_artifact_generations(root());
  ASSERT_TRUE(sweep);
  EXPECT_EQ(sweep->removed, 1u) << "with nothing current every generation goes";
  EXPECT_FALSE(fs::exists(artifact_generation_dir(root(), current)));

  // An unreadable pointer must stop the sweep. Taken for a missing one, it would let the sweep
  // delete the generation in use.
  write_text(pointer_path(), "damaged");
  EXPECT_TRUE(error_text(remove_stale_artifact_generations(root())).starts_with("invalid Artifact Cache: failed to decode"));
}

}  // namespace
}  // namespace quorex::artifact_cache
