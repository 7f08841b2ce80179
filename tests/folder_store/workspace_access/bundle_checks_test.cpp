/*
 * Checks which bundles are opened and which are refused, and pins the error texts, for a check
 * that opens the bundle from its descriptor and one that takes an open connection. The bundle
 * tests start from what the fixture made; those that expect a refusal spoil one thing: the
 * descriptor, a stray file, the application id or the database itself. The last test reads the
 * workspace id of a legacy database held in memory and needs no bundle.
 */
#include "folder_store/workspace_access/bundle_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/uuid.h"
#include "folder_store/workspace_access/workspace_bundle_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIncompatible = "Incompatible Structured Folder bundle; use in-app recovery: ";
constexpr const char* kIdentity = "Incompatible Structured Folder identity; use in-app recovery";

class BundleChecks : public testing::WorkspaceBundleTest {
 protected:
  Result<sqlite::Database> check(const workspace::WorkspaceDescriptor& descriptor) {
    return check_structured_folder_bundle(*store.profile, descriptor);
  }
};

TEST_F(BundleChecks, ACurrentBundleOpensInTheJournalModeOfItsStorage) {
  struct Case {
    workspace::WorkspaceDescriptor descriptor;
    std::string journal;
  };
  const Case cases[] = {{local_workspace(folder("local")), "wal"}, {portable_workspace(folder("portable")), "delete"}};
  for (const Case& c : cases) {
    const workspace::WorkspaceDescriptor& descriptor = c.descriptor;
    auto db = check(descriptor);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(db->journal_mode().value_or("?"), c.journal) << descriptor.storageMode;
    EXPECT_EQ(db->pragma_integer("foreign_keys").value_or(-1), 1);
    // The connection from the first check is handed to the second, so both must accept the same
    // bundle.
    EXPECT_TRUE(check_legacy_workspace_bundle(descriptor, *db));
  }
}

TEST_F(BundleChecks, ABundleThatIsNotTheRegisteredOneIsRefused) {
  const workspace::WorkspaceDescriptor workspace = local_workspace();
  const fs::path bundle(workspace.storageRoot);
  std::string upper = workspace.workspaceId;
  // toupper is undefined for negative values other than EOF, so the parameter is unsigned char.
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });

  struct Case {
    std::string name;
    // Called in the loop just before the check, so a case that writes to the bundle does not
    // affect the ones listed before it.
    std::function<workspace::WorkspaceDescriptor()> arrange;
    std::string message;  // the start of the error
  };
  const Case cases[] = {
      {"identity in upper case", [&] { return workspace::WorkspaceDescriptor{upper, workspace.rootPath, "local", workspace.storageRoot}; }, kIdentity},
      {"another identity", [&] { return workspace::WorkspaceDescriptor{Uuid::random_v4().to_string(), workspace.rootPath, "local", workspace.storageRoot}; }, kIdentity},
      {"no bundle", [&] { return workspace::WorkspaceDescriptor{workspace.workspaceId, workspace.rootPath, "local", (bundle.parent_path() / "none").native()}; },
       std::string(kIncompatible) + "profile store does not exist: "},
      {"legacy schema.json",
       [&] {
         // The temporary stream closes at the end of this statement, so the file is complete
         // before the check. It stays in the shared bundle, which is why this case has to come
         // last.
         std::ofstream(bundle / "schema.json") << "{}";
         return workspace;
       },
       std::string(kIncompatible) + "invalid profile store: legacy schema.json marks an incompatible bundle; use in-app recovery"},
  };
  for (const Case& c : cases) {
    auto db = check(c.arrange());
    ASSERT_FALSE(db) << c.name;
    EXPECT_TRUE(db.error().starts_with(c.message)) << c.name << ": " << db.error();
  }
}

TEST_F(BundleChecks, AForeignApplicationIdIsRefusedByBothChecks) {
  const workspace::WorkspaceDescriptor workspace = local_workspace();
  {
    // Scoped so that this connection is closed before the second check opens the same file.
    auto raw = sqlite::Database::open(fs::path(workspace.storageRoot) / "metadata.db", {});
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->set_application_id(42));
    auto refused = check_legacy_workspace_bundle(workspace, *raw);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::string(kIncompatible) + "unexpected SQLite application ID 42");
  }
  auto db = check(workspace);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), std::string(kIncompatible) +
                            "invalid profile store: metadata.db application ID 42 is incompatible; use in-app recovery");
}

TEST_F(BundleChecks, AMissingMetadataDatabaseIsRefusedAndNotCreated) {
  const workspace::WorkspaceDescriptor workspace = local_workspace();
  const fs::path database = fs::path(workspace.storageRoot) / "metadata.db";
  fs::remove(database);
  auto db = check(workspace);
  ASSERT_FALSE(db);
  EXPECT_TRUE(db.error().starts_with(kIncompatible)) << db.error();
  EXPECT_NE(db.error().find("metadata.db"), std::string::npos) << db.error();
  // An open that creates missing files could leave an empty database here and hide the loss from
  // later checks.
  EXPECT_FALSE(fs::exists(database));
}

TEST(LegacyWorkspaceId, IsReadFromCollectionMeta) {
  struct Case {
    std::string sql;
    Result<std::optional<std::string>> expected;
  };
  // A missing table is an error that carries SQLite's text, while a missing row and a NULL value
  // both succeed with no value. The 'name' row placed first shows that the lookup goes by key.
  const Case cases[] = {
      {"", fail("Failed to read workspace_id: no such table: collection_meta")},
      {"CREATE TABLE collection_meta (key TEXT, value TEXT)", std::nullopt},
      {"CREATE TABLE collection_meta (key TEXT, value TEXT); INSERT INTO collection_meta VALUES ('workspace_id', NULL)",
       std::nullopt},
      {"CREATE TABLE collection_meta (key TEXT, value TEXT); INSERT INTO collection_meta VALUES ('name', 'x'), "
       "('workspace_id', 'abc')",
       std::optional<std::string>("abc")},
  };
  for (const Case& c : cases) {
    // A new database for each case, or CREATE TABLE would fail on the table left by the one
    // before.
    auto db = sqlite::Database::open_in_memory();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(c.sql));
    EXPECT_EQ(read_legacy_workspace_id(*db), c.expected) << c.sql;
  }
}

}  // namespace
}  // namespace quorex::folder_store
