/*
 * Checks what happens when a folder's `.quorex` bundle meets the profile store: its tags are taken
 * into the profile, or the folder is classified by its bundle and registrations. Each test builds
 * real bundles under a temporary root and, where a special state is needed, writes rows straight
 * into the bundle database. The code under test then runs through the shared `store`, and results
 * are read back from the profile, the bundle, or both. Direct bundle connections are confined to
 * inner blocks, so they are gone before adoption works on the same bundle.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "folder_store/folder_registry.h"
#include "folder_store/global_tags.h"
#include "folder_store/portable_inspection.h"
#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured_location.h"
#include "support/home_env.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

const Uuid kOther = parse_uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee").value();
// This is the ID of a `tags` property row inside a bundle, whereas `kA` and `kB` serve first as
// option IDs of that property and later as global tag IDs. Conversion has to keep them equal for
// the checks below to hold.
const Uuid kLegacyTags = parse_uuid("a0000000-0000-4000-8000-000000000001").value();
const Uuid kA = parse_uuid("20000000-0000-4000-8000-000000000001").value();
const Uuid kB = parse_uuid("20000000-0000-4000-8000-000000000002").value();

class StructuredLocationTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use `store` without
  // checking it again.
  void SetUp() override {
    auto opened = open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  // A new portable bundle in `folder`; answers its Folder ID.
  Uuid make_bundle(const fs::path& folder) {
    // The bundle is staged in `.stage` and ends up in `.quorex`; only the staging directory, and
    // with it `folder`, is made beforehand. Creation is checked with EXPECT because ASSERT cannot
    // be used in a function that returns a value, so the ID comes back even after a failure.
    const Uuid id = Uuid::random_v4();
    fs::create_directories(folder / ".stage");
    auto created = structured::create_structured_folder_database({.staging_root = folder / ".stage",
                                                                  .folder_id = id,
                                                                  .store_generation = Uuid::random_v4(),
                                                                  .created_at_unix_ms = 1,
                                                                  .final_root = folder / ".quorex"});
    EXPECT_TRUE(created) << created.error().message();
    return id;
  }

  template <class Fn>
  auto profile(Fn&& fn) {
    return with_profile_store(store, std::forward<Fn>(fn));
  }

  testing::HomeEnv env;
  // Initialised from `env`, so it must stay declared after it. `store` comes last and is therefore
  // destroyed before the environment that holds its files.
  fs::path data = env.root() / "data";
  FolderStore store;
};

TEST_F(StructuredLocationTest, PreparingConvertsLegacyTagsAndAdoptsOnlyTheTagsTheProfileLacks) {
  const fs::path root = data / "f" / ".quorex";
  make_bundle(data / "f");
  {
    auto opened = structured::open_structured_folder_database(root);
    ASSERT_TRUE(opened) << structured::structured_error_text(opened.error());
    sqlite::Database& db = opened->bundle.connection;
    // The member goes through the normal commit so that a real member ID exists; the option values
    // inserted below refer to it.
    auto member = structured::commit_structured_domain_mutation(
        db, root, structured::mutation::EnsureMember{.relative_path = "a.txt", .basename = "a.txt"}, 10);
    ASSERT_TRUE(member) << structured::structured_error_text(member.error());
    const std::string m = member->member_id->to_string();
    const std::string p = kLegacyTags.to_string();
    // One `tags` property gets two options, both set on the member. Option A has its icon inside a
    // JSON text and B has NULL there, which covers both forms the conversion must read.
    ASSERT_TRUE(db.execute("INSERT INTO properties VALUES ('" + p + "', 'old', 'Old', 'tags', NULL, NULL, 0, 1, 1, 1);"
                           "INSERT INTO property_options VALUES ('" + kA.to_string() + "', '" + p +
                           R"(', 'A', '{"icon":"pin"}', 0, 1);)"
                           "INSERT INTO property_options VALUES ('" + kB.to_string() + "', '" + p +
                           "', 'B', NULL, 1, 1);"
                           "INSERT INTO member_option_values VALUES ('" + m + "', '" + p + "', NULL, '" +
                           kA.to_string() + "', NULL);"
                           "INSERT INTO member_option_values VALUES ('" + m + "', '" + p + "', NULL, '" +
                           kB.to_string() + "', NULL);"));
  }
  // The profile already knows `kB` under another label, origin and time. Adoption must leave this
  // record alone even though the bundle calls the same ID "B".
  ASSERT_TRUE(upsert_global_tag(store, GlobalTagUpsert{kB, "Mine", std::nullopt, std::nullopt, 1, kOther}, 5));
  const Uuid profile_id = read_profile_state(store).value().profile_id;

  // The second pass meets a bundle that is already converted and a profile that already has both
  // tags. It must again report no conflicts and add nothing, so preparing can be repeated.
  for (int run = 0; run < 2; ++run) {
    auto conflicts = profile([&](ProfileStore& p) { return prepare_bundle_adoption(p, root, 900); });
    ASSERT_TRUE(conflicts) << conflicts.error().message();
    EXPECT_TRUE(conflicts->empty());
  }

  auto tags = list_global_tags(store, false).value();
  ASSERT_EQ(tags.size(), 2u);
  // The label and the icon "pin" come from the bundle option, the origin is this profile, and both
  // times are the 900 passed to the call. The existing tag below keeps its time 5 and its origin
  // `kOther`.
  EXPECT_EQ(tags[0], (GlobalTagRecord{kA, "A", "pin", std::nullopt, 1, profile_id, "active", 900, 900}));
  EXPECT_EQ(tags[1], (GlobalTagRecord{kB, "Mine", std::nullopt, std::nullopt, 1, kOther, "active", 5, 5}));

  auto reopened = structured::open_structured_folder_database(root);
  ASSERT_TRUE(reopened);
  auto capsules = structured::list_global_tag_capsules(reopened->bundle.connection).value();
  ASSERT_EQ(capsules.size(), 2u);
  EXPECT_EQ(capsules[0].tag_id, kA);
  EXPECT_EQ(capsules[0].origin_profile_id, profile_id);
  // The capsule keeps the bundle's own label "B" while the profile shows "Mine" for the same ID:
  // adoption reconciles neither side's label with the other.
  EXPECT_EQ(capsules[1].label, "B");
  // COUNT yields a row even when nothing matches, so a removed property reads as 0 and not as a
  // missing row.
  auto legacy = reopened->bundle.connection.query_row<std::int64_t>(
      "SELECT COUNT(*) FROM properties WHERE property_kind = 'tags' AND property_id = ?1", kLegacyTags.to_string());
  EXPECT_EQ(std::get<0>(legacy.value()), 0);
}

// Adoption must depend on the conversion succeeding: a capsule that could be adopted by itself
// stays out of the profile when the conversion is refused.
TEST_F(StructuredLocationTest, AFailedConversionAdoptsNoCapsule) {
  const fs::path root = data / "g" / ".quorex";
  make_bundle(data / "g");
  {
    auto opened = structured::open_structured_folder_database(root);
    ASSERT_TRUE(opened);
    const std::string p = kLegacyTags.to_string();
    // The text property already has the stored name `tags`, which the conversion needs for the
    // global property. Its display name is "Labels", and the expected message quotes both. The
    // capsule for `kA` is the one that must not slip through.
    ASSERT_TRUE(opened->bundle.connection.execute(
        "INSERT INTO properties VALUES ('" + p + "', 'old', 'Old', 'tags', NULL, NULL, 0, 1, 1, 1);"
        "INSERT INTO properties VALUES ('" + kB.to_string() + "', 'tags', 'Labels', 'text', NULL, NULL, 1, 1, 1, 1);"
        "INSERT INTO global_tag_capsules VALUES ('" + kA.to_string() + "', '" + kOther.to_string() +
        "', 1, 'Carried', NULL, NULL, 1);"));
  }
  auto refused = profile([&](ProfileStore& p) { return prepare_bundle_adoption(p, root, 900); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "invalid profile store: the property \"Labels\" holds the name \"tags\" of the global Tags property;"
            " renaming it frees the slot");
  EXPECT_TRUE(list_global_tags(store, true).value().empty());
}

TEST_F(StructuredLocationTest, PortableInspectionTellsAnUnboundBundleFromOneRegisteredHereOrElsewhere) {
  fs::create_directories(data / "plain");
  fs::create_directories(data / "file");
  // The temporary stream is flushed and closed at the end of the statement, leaving a regular file
  // where a bundle would be a directory.
  std::ofstream(data / "file" / ".quorex") << "not a bundle";
  const Uuid lone = make_bundle(data / "lone");
  const Uuid here = make_bundle(data / "here");
  const Uuid copied = make_bundle(data / "copy");
  auto normalized = [&](const char* name) { return resolve_folder_path((data / name).native()).value().normalized_path; };
  // "here" is registered under its own resolved path, "copy" under a path this test never creates.
  // The same Folder ID at another path is enough for a collision, whether or not that path exists
  // on disk.
  testing::register_folder(store, normalized("here"), "structured-portable", std::nullopt, here);
  testing::register_folder(store, "/elsewhere/original", "structured-portable", std::nullopt, copied);

  struct Case {
    const char* folder;
    PortableWorkspaceInspection expected;
  };
  // Fields not named keep their defaults. A `.quorex` that is a plain file counts as no bundle,
  // the same as none at all, and registration and collision never appear together.
  const std::vector<Case> cases = {
      {"plain", {}},
      {"file", {}},
      {"lone", {.has_portable_bundle = true, .folder_id = lone.to_string()}},
      {"here", {.has_portable_bundle = true, .folder_id = here.to_string(), .already_registered = true}},
      {"copy", {.has_portable_bundle = true, .folder_id = copied.to_string(), .has_collision = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto inspected = inspect_portable_workspace(store, (data / c.folder).native());
    ASSERT_TRUE(inspected) << inspected.error().message();
    EXPECT_EQ(*inspected, c.expected);
  }

  // A `.quorex` directory without a database is an error, not "no bundle", and so is a folder that
  // does not exist.
  fs::create_directories(data / "broken" / ".quorex");
  EXPECT_FALSE(inspect_portable_workspace(store, (data / "broken").native()));
  EXPECT_FALSE(inspect_portable_workspace(store, (data / "missing").native()));
}

}  // namespace
}  // namespace quorex::folder_store
