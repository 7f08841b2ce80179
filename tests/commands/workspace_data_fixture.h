/*
 * Test fixture that builds folders on disk, initializes each as a structured folder in the store,
 * and seeds its bundle with members and properties. A test calls workspace() first and passes the
 * result to member() or property(), which both write through commit() on the connection held in
 * Made. Failures are recorded with EXPECT, so a helper still returns after one, with empty or
 * default values standing in for missing results.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/sqlite/database.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "support/folder_store_app.h"
#include "workspace/model/stored_forms.h"

namespace quorex::testing {

// Real Workspace Folders registered in the Folder Store, reached through the command table
// once the store is Ready; the test writes into a bundle through a connection of its own.
class WorkspaceDataApp : public FolderStoreApp {
 protected:
  struct Made {
    std::string id;
    std::filesystem::path root;
    std::filesystem::path bundle;
    sqlite::Database db;
  };

  void SetUp() override {
    FolderStoreApp::SetUp();
    folder_store::mark_folder_store_ready(*store);
  }

  std::filesystem::path folder(const std::string& name) {
    std::filesystem::create_directories(env.root() / "files" / name);
    // canonical() requires an existing path, so the directories are created first; it also
    // resolves symlinks in the temporary root.
    return std::filesystem::canonical(env.root() / "files" / name);
  }

  // A local Workspace Folder named `name` under the temporary root.
  Made workspace(const std::string& name) {
    Made made;
    made.root = folder(name);
    auto created = folder_store::initialize_structured_folder(*store, made.root.native(), name, 1000);
    EXPECT_TRUE(created) << created.error().message();
    // EXPECT does not stop the function, and reading created-> without a value would be invalid.
    // The caller then gets a Made with only root filled in.
    if (!created) return made;
    made.bundle = created->storage_root;
    // The id is the last component of the bundle path, so a bundle at x/abc gives "abc".
    made.id = made.bundle.filename().native();
    auto opened = folder_store::structured::open_structured_folder_database(made.bundle);
    EXPECT_TRUE(opened) << folder_store::structured::structured_error_text(opened.error());
    if (opened) made.db = std::move(opened->bundle.connection);
    return made;
  }

  static folder_store::structured::StructuredChangeSet commit(
      sqlite::Database& db, folder_store::structured::StructuredDomainMutation mutation) {
    auto done = folder_store::structured::commit_structured_mutation(db, std::move(mutation));
    EXPECT_TRUE(done) << done.error();
    // An empty change set after a failure lets member() fall back to a default Uuid.
    return done ? *done : folder_store::structured::StructuredChangeSet{};
  }

  // A file of the folder, written, and registered as a member.
  static Uuid member(Made& ws, const std::string& relative, bool directory = false) {
    std::filesystem::path path = ws.root / relative;
    std::filesystem::create_directories(directory ? path : path.parent_path());
    // The file's content is its own relative path, so "docs/a.txt" holds that text. The temporary
    // stream closes at the end of this statement, before the member is registered.
    if (!directory) std::ofstream(path) << relative;
    namespace m = folder_store::structured::mutation;
    auto done = commit(ws.db, m::EnsureMember{.relative_path = relative,
                                              .basename = path.filename().native(),
                                              .member_kind = directory ? folder_store::structured::MemberKind::Directory
                                                                       : folder_store::structured::MemberKind::File});
    return done.member_id.value_or(Uuid{});
  }

  static Uuid property(Made& ws, const std::string& name, workspace::PropertyType type,
                       const std::optional<workspace::PropertyConfig>& config = std::nullopt) {
    namespace m = folder_store::structured::mutation;
    // The id is chosen here, so it is returned even if the commit fails.
    Uuid id = Uuid::random_v4();
    m::CreateProperty create{.property_id = id, .name = name, .display_name = name, .kind = type};
    if (config) create.definition_json = workspace::encode_property_definition(*config);
    commit(ws.db, std::move(create));
    return id;
  }
};

}  // namespace quorex::testing
