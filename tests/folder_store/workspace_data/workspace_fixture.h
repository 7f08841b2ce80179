#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "support/home_env.h"
#include "workspace/model/results.h"

namespace quorex::testing {

namespace fs = std::filesystem;

// A new portable bundle in `<root>/.quorex`, staged in `staging`, both made when missing; the
// bundle's open connection.
inline Result<sqlite::Database> make_portable_bundle(const fs::path& root, const fs::path& staging) {
  fs::create_directories(staging);
  fs::create_directories(root);
  auto created = folder_store::structured::create_structured_folder_database(
      {.saved_views = {},
       .display_name = std::nullopt,
       .staging_root = staging,
       .folder_id = Uuid::random_v4(),
       .store_generation = Uuid::random_v4(),
       .created_at_unix_ms = 1'700'000'000'000,
       .header = std::nullopt,
       .final_root = root / ".quorex"});
  if (!created) return fail(created.error().message());
  auto bundle = folder_store::structured::open_structured_folder_database(root / ".quorex");
  if (!bundle) return fail(folder_store::structured::structured_error_text(bundle.error()));
  return std::move(bundle->bundle.connection);
}

// A profile under temporary home and XDG folders, and a portable bundle made by the creation
// code in `content/.quorex`, opened as the workspace layers hold it.
class WorkspaceTest : public ::testing::Test {
 protected:
  HomeEnv env;
  folder_store::FolderStore store;
  fs::path content = env.root() / "content";
  fs::path bundle_root = content / ".quorex";
  sqlite::Database db;
  // The bundle as the workspace services are given it.
  workspace::WorkspaceDescriptor descriptor;

  void SetUp() override {
    auto opened = folder_store::open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    auto made = make_portable_bundle(content, env.root() / ".stage");
    ASSERT_TRUE(made) << made.error();
    db = std::move(*made);
    descriptor = {Uuid::random_v4().to_string(), content.native(), "portable", bundle_root.native()};
  }

  // A file under the content folder holding its own relative path, its folders made.
  void file(const std::string& relative) {
    fs::create_directories((content / relative).parent_path());
    std::ofstream(content / relative) << relative;
  }

  void commit(folder_store::structured::StructuredDomainMutation mutation) {
    auto done = folder_store::structured::commit_structured_mutation(db, std::move(mutation));
    ASSERT_TRUE(done) << done.error();
  }

  Uuid member(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    auto done = folder_store::structured::commit_structured_mutation(
        db, folder_store::structured::mutation::EnsureMember{.relative_path = path, .basename = name});
    EXPECT_TRUE(done) << done.error();
    return done && done->member_id ? *done->member_id : Uuid{};
  }
};

}  // namespace quorex::testing
