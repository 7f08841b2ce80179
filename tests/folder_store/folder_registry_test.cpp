/*
 * Builds real bundles on disk, binds them in the profile store and checks how Structured Folders
 * are listed, located, read and forgotten. The profile holds the binding and the bundle holds its
 * own identity, so many cases make the two disagree or damage one side and look for the exact
 * error. Forgetting is checked in the profile's rows and in the index of structured roots.
 */
#include "folder_store/folder_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured_location.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::current_path;
using testing::register_folder;

// The store is declared after the temporary home, so it is destroyed before the directory that
// contains it.
class FolderRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(home.path());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  testing::HomeEnv env;
  testing::TempDir home;
  FolderStore store;
};

// A bundle built where the binding will look for it, registered at `path`.
std::string register_bundle(const FolderStore& store, const fs::path& home, const fs::path& path, bool portable,
                            std::optional<std::string> name) {
  // The bundle and its registration share these two identifiers. Locating a folder compares both
  // with metadata.db, so drawing them separately would make the binding fail.
  const Uuid id = Uuid::random_v4();
  const Uuid generation = Uuid::random_v4();
  fs::create_directories(path);
  const fs::path final_root = portable ? path / ".quorex" : home / "workspaces" / id.to_string();
  // Staging lies beside the final root, so creating it also makes the parent directory, for a
  // local bundle the workspaces folder in the home.
  const fs::path staging = final_root.parent_path() / ("." + id.to_string() + ".tmp");
  fs::create_directories(staging);
  // Designated initializers must follow the order in which the members are declared; members left
  // out take their defaults.
  auto created = structured::create_structured_folder_database({.display_name = std::move(name),
                                                                .staging_root = staging,
                                                                .folder_id = id,
                                                                .store_generation = generation,
                                                                .created_at_unix_ms = 1,
                                                                .final_root = final_root});
  EXPECT_TRUE(created) << created.error().message();
  return register_folder(store, path.native(), portable ? "structured-portable" : "structured-local", std::nullopt,
                         id, generation);
}

// b is registered before a and still listed second, so the order comes from the path. A bundle
// without a display name is named after the last part of its path, here "a". The plain folder is
// registered too but is no Structured Folder and stays out of the list.
TEST_F(FolderRegistryTest, ListsStructuredRootsInPathOrderNamedFromTheirPresentation) {
  const fs::path data = home.path() / "data";
  std::string b = register_bundle(store, home.path(), data / "b", true, "Bee");
  std::string a = register_bundle(store, home.path(), data / "a", false, std::nullopt);
  register_folder(store, (data / "plain").native(), "profile-configured");
  auto roots = list_structured_folder_roots(store).value();
  ASSERT_EQ(roots.size(), 2u);
  ASSERT_TRUE(roots[0].summary) << roots[0].summary.error().message();
  EXPECT_EQ(roots[0].summary->root_path, (data / "a").native());
  EXPECT_EQ(roots[0].summary->name, "a");
  EXPECT_EQ(roots[0].summary->folder_id.to_string(), a);
  EXPECT_EQ(roots[0].summary->storage_mode, StorageMode::Local);
  ASSERT_TRUE(roots[1].summary) << roots[1].summary.error().message();
  EXPECT_EQ(roots[1].summary->name, "Bee");
  EXPECT_EQ(roots[1].summary->folder_id.to_string(), b);
  EXPECT_EQ(roots[1].summary->storage_mode, StorageMode::Portable);
}

// One damaged bundle gives its error in its own entry; the others are still listed.
TEST_F(FolderRegistryTest, DamagedBundleGivesItsErrorBesideTheOthers) {
  // "bad" sorts before "good", so the damaged bundle is the first entry. The entry keeps its
  // folder_id when the summary is an error, which lets a caller say which folder is affected.
  const fs::path data = home.path() / "data";
  std::string good = register_bundle(store, home.path(), data / "good", true, "Good");
  std::string bad = register_bundle(store, home.path(), data / "bad", true, "Bad");
  std::ofstream(data / "bad" / ".quorex" / "presentation.json") << "{ damaged";
  auto roots = list_structured_folder_roots(store).value();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].folder_id->to_string(), bad);
  ASSERT_FALSE(roots[0].summary);
  EXPECT_EQ(roots[0].summary.error().message(), "invalid profile store: presentation.json is invalid");
  ASSERT_TRUE(roots[1].summary);
  EXPECT_EQ(roots[1].summary->name, "Good");
}

// A bundle that passed its checks is checked again once its files change, even by a write
// that leaves its commit revision alone.
TEST_F(FolderRegistryTest, ListingChecksABundleAgainAfterItsFilesChange) {
  const fs::path data = home.path() / "data";
  // error is a fragment to search for in the message, not the whole of it.
  struct Case {
    const char* name;
    std::function<void(const fs::path& bundle)> damage;
    std::string error;
  };
  const std::vector<Case> cases{
      {"application-id",
       [](const fs::path& bundle) {
         // The connection is closed when the lambda returns, before the next listing opens the
         // bundle.
         auto db = sqlite::Database::open(bundle / "metadata.db", {});
         ASSERT_TRUE(db);
         ASSERT_TRUE(db->execute("PRAGMA application_id = 7"));
       },
       "metadata.db application ID 7 is incompatible"},
      {"legacy-schema", [](const fs::path& bundle) { std::ofstream(bundle / "schema.json") << "{}"; },
       "legacy schema.json"},
      {"presentation", [](const fs::path& bundle) { std::ofstream(bundle / "presentation.json") << "{ damaged"; },
       "presentation.json is invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = data / c.name;
    register_bundle(store, home.path(), root, true, "Checked");
    // Bundles damaged by earlier cases stay registered and are still listed, so the entry is
    // picked by its root path and not by its position.
    auto find = [&]() -> std::optional<StructuredRootEntry> {
      auto roots = list_structured_folder_roots(store).value();
      for (auto& entry : roots) {
        // entry is a reference into the local list, so it must be moved explicitly; the list is
        // dropped on return anyway.
        if (entry.root_path == root.native()) return std::move(entry);
      }
      return std::nullopt;
    };
    // Two good listings come before the damage, so a check result kept from one listing to the
    // next would be in place when the files change.
    for (int i = 0; i < 2; ++i) {
      const auto entry = find();
      ASSERT_TRUE(entry && entry->summary) << (entry ? entry->summary.error().message() : "not listed");
      EXPECT_EQ(entry->summary->name, "Checked");
    }
    c.damage(root / ".quorex");
    const auto entry = find();
    ASSERT_TRUE(entry);
    ASSERT_FALSE(entry->summary);
    EXPECT_NE(entry->summary.error().message().find(c.error), std::string::npos) << entry->summary.error().message();
  }
}

TEST_F(FolderRegistryTest, RelativeLocalLocatorLiesUnderTheHomeWorkspacesFolder) {
  const fs::path data = home.path() / "data";
  std::string id = register_bundle(store, home.path(), data / "local", false, "Local");
  auto located = with_profile_store(store, [&](ProfileStore& profile) {
    return locate_structured_folder(profile, (data / "local").native());
  });
  ASSERT_TRUE(located) << located.error().message();
  ASSERT_TRUE(*located);
  // The registration was given no locator of its own, and the bundle is found in the home's
  // workspaces folder under its Folder ID.
  EXPECT_EQ((*located)->bundle_root, home.path() / "workspaces" / id);
  EXPECT_TRUE((*located)->is_local);

  // A locator that is not "workspaces/<Folder ID>" is refused, not followed.
  StructuredBinding binding{parse_uuid(id).value(), "structured-local", "../elsewhere", Uuid{}, ""};
  auto root = structured_bundle_root(home.path(), "/x", binding);
  ASSERT_FALSE(root);
  // An absolute locator is used as it stands, without joining it to the home.
  binding.bundle_locator = "/abs/bundle";
  EXPECT_EQ(structured_bundle_root(home.path(), "/x", binding).value(), fs::path("/abs/bundle"));
}

// A binding opens only the bundle it names: its Folder ID first, then its generation.
TEST_F(FolderRegistryTest, BoundBundlesMustBeTheOnesTheirBindingsName) {
  // One bundle outside the workspaces folder is bound to several folders through its absolute
  // path, so the bindings differ while the bundle stays the same.
  const fs::path data = home.path() / "data";
  const fs::path bundle = home.path() / "elsewhere" / "bundle";
  const Uuid id = Uuid::random_v4();
  const Uuid generation = Uuid::random_v4();
  fs::create_directories(bundle.parent_path() / ".stage");
  ASSERT_TRUE(structured::create_structured_folder_database({.staging_root = bundle.parent_path() / ".stage",
                                                             .folder_id = id,
                                                             .store_generation = generation,
                                                             .created_at_unix_ms = 1,
                                                             .final_root = bundle}));
  std::error_code ignored;
  // With the file gone the presentation reads as a default document at revision 0, which the end
  // of the loop expects. The error code keeps a failed removal from throwing.
  fs::remove(bundle / "presentation.json", ignored);

  struct Case {
    const char* folder;
    Uuid folder_id;
    Uuid generation;
    std::optional<std::string> error;
  };
  // "both" has a wrong ID and a wrong generation and expects the message about the ID, which fixes
  // the order of the checks. A wrong generation alone is tried after the loop by changing the row
  // of "bound", which already holds the real ID.
  const std::vector<Case> cases = {
      {"bound", id, generation, std::nullopt},
      {"other-id", Uuid::random_v4(), generation,
       "invalid profile store: Structured Folder binding Folder ID disagrees with metadata.db"},
      {"both", Uuid::random_v4(), Uuid::random_v4(),
       "invalid profile store: Structured Folder binding Folder ID disagrees with metadata.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::create_directories(data / c.folder);
    // The path is resolved once and used for both the registration and the lookups, so the two
    // texts match even if the temporary directory is reached through a link.
    const std::string path = fs::canonical(data / c.folder).native();
    register_folder(store, path, "structured-local", std::nullopt, c.folder_id, c.generation, bundle.native());
    auto located = with_profile_store(store, [&](ProfileStore& profile) { return locate_structured_folder(profile, path); });
    // Resolving opens nothing, so it answers the binding's root whatever the bundle holds.
    auto resolved = with_profile_store(
        store, [&](ProfileStore& profile) { return resolve_registered_structured_folder(profile, path); });
    // Resolving succeeds for mismatched bindings as well, and folder_id is then the binding's
    // word, not the bundle's. Only locating compares it with metadata.db.
    ASSERT_TRUE(resolved && *resolved);
    EXPECT_EQ((*resolved)->bundle_root, bundle);
    EXPECT_EQ((*resolved)->folder_id, c.folder_id);
    EXPECT_TRUE((*resolved)->is_local);
    // The rest of the loop reads the presentation, which makes sense only for the binding that
    // matches.
    if (c.error) {
      ASSERT_FALSE(located);
      EXPECT_EQ(located.error().message(), *c.error);
      continue;
    }
    ASSERT_TRUE(located && *located) << (located ? "none" : located.error().message());
    EXPECT_EQ((*located)->bundle_root, bundle);
    EXPECT_EQ((*located)->folder_id, id);
    EXPECT_TRUE((*located)->is_local);
    auto presentation = with_profile_store(
        store, [&](ProfileStore& profile) { return read_structured_folder_presentation(profile, path); });
    ASSERT_TRUE(presentation) << presentation.error().message();
    EXPECT_EQ(presentation->folder_id, id);
    EXPECT_EQ(presentation->presentation_revision, 0u);
    EXPECT_EQ(presentation->presentation,
              structured::structured_presentation_to_value(structured::StructuredPresentationDocument{}).value());
  }

  // The same Folder ID bound with another generation: a recreated bundle is not taken for it.
  ASSERT_TRUE(with_profile_store(store, [&](ProfileStore& profile) {
    // The placeholders are numbered, so the arguments go in as ID then generation although ?2
    // appears first in the statement.
    return with_context(profile.connection.run("UPDATE folder_bindings SET bundle_generation = ?2 WHERE folder_id = ?1",
                                               id.to_string(), Uuid::random_v4().to_string()),
                        "rebind");
  }));
  auto stale = with_profile_store(store, [&](ProfileStore& profile) {
    return locate_structured_folder(profile, fs::canonical(data / "bound").native());
  });
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(),
            "invalid profile store: Structured Folder binding generation disagrees with metadata.db");
}

// Nothing is registered in this test, so each answer comes from what lies on disk. "No Structured
// Folder here" is a success with an empty optional, which differs from an error.
TEST_F(FolderRegistryTest, LocatesUnregisteredPortableBundlesButNotTrashOrPlainFolders) {
  const fs::path data = home.path() / "data";
  auto locate = [&](const fs::path& path) {
    return with_profile_store(store, [&](ProfileStore& profile) { return locate_structured_folder(profile, path.native()); });
  };
  fs::create_directories(data / "plain");
  EXPECT_EQ(locate(data / "plain").value(), std::nullopt);
  fs::create_directories(data / "junk" / ".quorex");
  // An empty .quorex directory claims to be a bundle but is none, so the answer is an error and
  // not the empty result a plain folder gets.
  EXPECT_FALSE(locate(data / "junk"));

  const Uuid id = Uuid::random_v4();
  // Both places receive a complete bundle with the same Folder ID, so only the trash directory in
  // the path can explain the different answers below.
  for (const fs::path& folder : {data / "found", data / ".Trash-1000" / "found"}) {
    fs::create_directories(folder / ".stage");
    ASSERT_TRUE(structured::create_structured_folder_database({.staging_root = folder / ".stage",
                                                               .folder_id = id,
                                                               .store_generation = Uuid::random_v4(),
                                                               .created_at_unix_ms = 1,
                                                               .final_root = folder / ".quorex"}));
  }
  auto found = locate(data / "found");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->folder_id, id);
  EXPECT_FALSE((*found)->is_local);
  // The bundle in the trash is whole, yet it is passed over quietly like a plain folder.
  EXPECT_EQ(locate(data / ".Trash-1000" / "found").value(), std::nullopt);

  // Locating answers a plain folder with nothing, but reading its presentation has nothing to
  // return and turns that into an error.
  auto presentation = with_profile_store(store, [&](ProfileStore& profile) {
    return read_structured_folder_presentation(profile, (data / "plain").native());
  });
  ASSERT_FALSE(presentation);
  EXPECT_EQ(presentation.error().message(), "invalid profile store: Not a Structured Folder");
}

// No bundle is built for this registration, so the index and the forgetting work here from the
// profile alone.
TEST_F(FolderRegistryTest, ForgettingRetiresTheFolderRecordsTheOperationAndUpdatesTheIndex) {
  std::string id = register_folder(store, "/data/ws");
  // The index is rebuilt once so that it contains the path. It is not rebuilt after
  // forget_workspace, so the path's absence later shows that forgetting updates the index itself.
  ASSERT_TRUE(rebuild_structured_root_index(store));
  ASSERT_TRUE(snapshot_structured_root_index(store).contains("/data/ws"));
  auto before = read_profile_state(store).value().commit_revision;

  ASSERT_TRUE(forget_workspace(store, parse_uuid(id).value(), 99));
  // The folder has no current path any more, but its row in folders is kept and marked as retired,
  // as the query below confirms.
  EXPECT_EQ(current_path(store, id), std::nullopt);
  EXPECT_FALSE(snapshot_structured_root_index(store).contains("/data/ws"));
  EXPECT_EQ(read_profile_state(store).value().commit_revision, before + 1);
  auto facts = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::tuple<std::string, std::int64_t>> {
    auto lifecycle = profile.connection.query_row<std::string>("SELECT lifecycle FROM folders WHERE folder_id = ?1", id);
    // Counts completed forget operations linked to this folder through folder_operation_folders;
    // an operation stored without that link would give 0.
    auto operations = profile.connection.query_row<std::int64_t>(
        "SELECT COUNT(*) FROM folder_operations o JOIN folder_operation_folders f USING (operation_id)"
        " WHERE f.folder_id = ?1 AND o.kind = 'forget-workspace' AND o.terminal_state = 'completed'",
        id);
    return std::make_tuple(std::get<0>(*lifecycle), std::get<0>(*operations));
  });
  EXPECT_EQ(facts.value(), std::make_tuple(std::string("retired"), std::int64_t{1}));
}

// A profile-configured folder is known but has the wrong kind of binding, and a random ID is not
// known at all. Both are errors, and the refused folder keeps its current path.
TEST_F(FolderRegistryTest, ForgettingRefusesOtherBindingsAndUnknownFolders) {
  std::string plain = register_folder(store, "/data/plain", "profile-configured");
  EXPECT_EQ(forget_workspace(store, parse_uuid(plain).value(), 1).error().message(),
            "invalid profile store: Forget Workspace requires a Structured Folder binding");
  EXPECT_EQ(current_path(store, plain), "/data/plain");
  EXPECT_FALSE(forget_workspace(store, Uuid::random_v4(), 1));
}

}  // namespace
}  // namespace quorex::folder_store
