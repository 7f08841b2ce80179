/*
 * Assembles the open snapshot of a workspace from its bundle and checks the result as well as the
 * refusal of an unusable root. SetUp takes one database connection from the bundle check; the
 * tests write members, properties and a note file, then call build with a descriptor. The
 * revisions are handed in by the caller and must come back unchanged.
 */
#include "folder_store/workspace_access/open_snapshot_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/uuid.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_access/bundle_checks.h"
#include "folder_store/workspace_access/workspace_bundle_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
namespace mutation = structured::mutation;
using workspace::WorkspaceDescriptor;

const Uuid kScore = parse_uuid("a1000000-0000-4000-8000-000000000002").value();

class OpenSnapshotBuilder : public testing::WorkspaceBundleTest {
 protected:
  WorkspaceDescriptor descriptor;
  sqlite::Database db;
  // The five numbers differ, so two swapped fields would show when the snapshot's revisions are
  // compared.
  const workspace::WorkspaceRevisions revisions{7, 6, 5, 4, 3};

  void SetUp() override {
    WorkspaceBundleTest::SetUp();
    descriptor = local_workspace();
    auto opened = check_structured_folder_bundle(*store.profile, descriptor);
    ASSERT_TRUE(opened) << opened.error();
    // The connection is moved out of the check's result, so the tests write through the same one
    // that build reads.
    db = std::move(*opened);
  }

  // Enters the path in the catalog by a mutation, without scanning the folder. On failure it
  // records the error and gives a default Uuid, so no empty result is dereferenced.
  Uuid member(const std::string& path, const std::string& name) {
    auto done = structured::commit_structured_mutation(db, mutation::EnsureMember{.relative_path = path, .basename = name});
    EXPECT_TRUE(done) << done.error();
    return done && done->member_id ? *done->member_id : Uuid{};
  }

  // The descriptor is a parameter so that a test can change the root while store, revisions and
  // connection stay the same.
  Result<workspace::WorkspaceOpenSnapshot> build(const WorkspaceDescriptor& of) {
    return build_open_snapshot(store, of, revisions, db);
  }
};

TEST_F(OpenSnapshotBuilder, ABundleGivesItsFilesPropertiesSchemaAndNotes) {
  std::ofstream(content / "b.txt") << "b";
  fs::create_directories(content / "a");
  // b is entered before a, yet the snapshot lists a first, so the order does not follow the order
  // of entry.
  const Uuid b = member("b.txt", "b.txt");
  const Uuid a = member("a", "a");
  ASSERT_TRUE(structured::commit_structured_mutation(
      db, mutation::CreateProperty{kScore, "score", "Score", PropertyType::Number, std::nullopt, std::nullopt, {}}));
  // The slot is enabled after score was created but comes first in the snapshot, under the word
  // rating and not under a UUID.
  ASSERT_TRUE(structured::commit_structured_mutation(db, mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating}));
  fs::create_directories(fs::path(descriptor.storageRoot) / "notes");
  // A note is a file named after the member's id in the bundle's notes folder. Only b gets one, so
  // only b may be listed as noted.
  std::ofstream(fs::path(descriptor.storageRoot) / "notes" / (b.to_string() + ".md")) << "note";

  auto snapshot = build(descriptor);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->version, 1u);
  EXPECT_EQ(snapshot->descriptor.workspaceId, descriptor.workspaceId);
  EXPECT_EQ(snapshot->descriptor.storageRoot, descriptor.storageRoot);
  EXPECT_EQ(snapshot->storageMode, "local");
  EXPECT_EQ(snapshot->schema.name, "Projects");
  EXPECT_EQ(snapshot->schema.workspaceId, descriptor.workspaceId);

  std::vector<std::string> files;
  // Joining name and id lets one comparison check both the order and which id belongs to which
  // name.
  for (const auto& file : snapshot->files) files.push_back(file.filename + "=" + file.id);
  EXPECT_EQ(files, (std::vector<std::string>{"a=" + a.to_string(), "b.txt=" + b.to_string()}));
  std::vector<std::string> properties;
  for (const auto& property : snapshot->properties) properties.push_back(property.id);
  EXPECT_EQ(properties, (std::vector<std::string>{"rating", kScore.to_string()}));
  EXPECT_EQ(snapshot->notedFileIds, std::vector<std::string>{b.to_string()});

  const auto& got = snapshot->revisions;
  EXPECT_EQ(std::vector<std::uint64_t>({got.snapshot, got.schema, got.properties, got.catalog, got.notes}),
            (std::vector<std::uint64_t>{7, 6, 5, 4, 3}));
}

TEST_F(OpenSnapshotBuilder, ARootThatIsNoDirectoryIsUnavailable) {
  const fs::path link = env.root() / "link";
  // The link leads to a real directory and is still refused: the root itself has to be a
  // directory, not a link to one.
  fs::create_directory_symlink(content, link);
  const fs::path file = env.root() / "file";
  std::ofstream(file) << "x";
  for (const fs::path& root : {link, file, env.root() / "gone"}) {
    WorkspaceDescriptor moved = descriptor;
    // Only the root changes; storageRoot and the open database still belong to the working bundle,
    // so the refusal comes from the root alone.
    moved.rootPath = root.native();
    auto snapshot = build(moved);
    ASSERT_FALSE(snapshot) << root;
    EXPECT_EQ(snapshot.error(), "Workspace root is unavailable: " + root.native());
  }
}

}  // namespace
}  // namespace quorex::folder_store
