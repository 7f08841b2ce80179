/*
 * Checks how a path or an id is turned into a workspace descriptor. The fixture supplies a store
 * with local and portable workspaces, and the tests compare the three possible outcomes: a
 * descriptor, none, or an error. Symlinks, "..", deleted folders, unregistered bundles and a
 * poisoned store lock are covered. Lookup by path may read a bundle on disk, while lookup by id
 * answers from what is registered.
 */
#include "folder_store/workspace_access/workspace_resolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/uuid.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/workspace_access/workspace_bundle_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using workspace::WorkspaceDescriptor;

// Compares these four fields and no others, so a difference elsewhere in the descriptor would go
// unnoticed.
bool same(const WorkspaceDescriptor& a, const WorkspaceDescriptor& b) {
  return a.workspaceId == b.workspaceId && a.rootPath == b.rootPath && a.storageMode == b.storageMode &&
         a.storageRoot == b.storageRoot;
}

// Puts the three outcomes into one string, so that a table can hold "none", the start of an error
// or the four descriptor fields side by side. The error check must come first, since reading the
// value of a failed result is not allowed.
std::string text(const Result<std::optional<WorkspaceDescriptor>>& got) {
  if (!got) return "error: " + got.error();
  if (!*got) return "none";
  return (*got)->workspaceId + " " + (*got)->rootPath + " " + (*got)->storageMode + " " + (*got)->storageRoot;
}

class WorkspaceResolution : public testing::WorkspaceBundleTest {
 protected:
  Result<std::optional<WorkspaceDescriptor>> by_path(const fs::path& path) {
    return resolve_workspace_path(store, path.native());
  }
};

TEST_F(WorkspaceResolution, ARegisteredFolderResolvesByPathAndById) {
  const WorkspaceDescriptor local = local_workspace(folder("local"));
  const WorkspaceDescriptor portable = portable_workspace(folder("portable"));
  fs::create_directory_symlink(local.rootPath, env.root() / "link");
  fs::create_directories(fs::path(local.rootPath) / "sub");

  // The expected descriptor is held by reference, so local and portable must outlive the table.
  // The results are computed while the table is built, which is why the link and subfolder are
  // made before it.
  struct Case {
    Result<std::optional<WorkspaceDescriptor>> got;
    const WorkspaceDescriptor& expected;
  };
  const Case cases[] = {
      {by_path(local.rootPath), local},
      {by_path(env.root() / "link"), local},
      {by_path(fs::path(local.rootPath) / "sub" / ".."), local},
      {resolve_workspace_id(store, local.workspaceId), local},
      {by_path(portable.rootPath), portable},
      {resolve_workspace_id(store, portable.workspaceId), portable},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.got && *c.got) << text(c.got);
    EXPECT_TRUE(same(**c.got, c.expected)) << text(c.got) << " / " << c.expected.rootPath;
  }
  EXPECT_EQ(fs::path(portable.storageRoot), fs::path(portable.rootPath) / ".quorex");
}

TEST_F(WorkspaceResolution, AnythingElseResolvesToNoneOrFails) {
  const WorkspaceDescriptor local = local_workspace();
  std::string upper = local.workspaceId;
  // The cast to unsigned char is required: passing a negative char to toupper is undefined
  // behaviour.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path plain = folder("plain");
  const fs::path trash = folder(".Trash-1000/files/ws");

  struct Case {
    std::string name;
    Result<std::optional<WorkspaceDescriptor>> got;
    std::string expected;
  };
  // A folder inside a workspace does not resolve to the workspace around it, and ids compare by
  // exact case. A path whose parent is missing as well fails, instead of giving none.
  const Case cases[] = {
      {"plain folder", by_path(plain), "none"},
      {"subfolder of a workspace", by_path(folder("content/sub")), "none"},
      {"trash", by_path(trash), "none"},
      {"unknown id", resolve_workspace_id(store, Uuid::random_v4().to_string()), "none"},
      {"id in upper case", resolve_workspace_id(store, upper), "none"},
      {"missing path", by_path(env.root() / "gone" / "deeper"), "error: Failed to resolve path '"},
  };
  for (const Case& c : cases) EXPECT_TRUE(text(c.got).starts_with(c.expected)) << c.name << ": " << text(c.got);
}

// A lookup by id does not need the folder on disk, so callers can receive a descriptor whose root
// no longer exists.
TEST_F(WorkspaceResolution, ARegisteredFolderThatIsGoneStillResolves) {
  const WorkspaceDescriptor local = local_workspace();
  fs::remove_all(local.rootPath);
  auto got = resolve_workspace_id(store, local.workspaceId);
  ASSERT_TRUE(got && *got) << text(got);
  EXPECT_TRUE(same(**got, local)) << text(got);
}

TEST_F(WorkspaceResolution, AnUnregisteredFolderHoldingABundleResolvesAsPortable) {
  const fs::path loose = folder("loose");
  fs::create_directories(loose / ".stage");
  const Uuid id = Uuid::random_v4();
  // Builds a bundle directly at .quorex without registering the folder. By path, its id is then
  // read from the bundle and the mode is portable; by id, the store has no entry and gives none.
  structured::StructuredFolderCreation creation;
  creation.staging_root = loose / ".stage";
  creation.folder_id = id;
  creation.store_generation = Uuid::random_v4();
  creation.created_at_unix_ms = 1;
  creation.final_root = loose / ".quorex";
  ASSERT_TRUE(structured::create_structured_folder_database(creation));

  EXPECT_EQ(text(by_path(loose)), id.to_string() + " " + loose.native() + " portable " + (loose / ".quorex").native());
  EXPECT_EQ(text(resolve_workspace_id(store, id.to_string())), "none");
}

TEST_F(WorkspaceResolution, APoisonedStoreLockIsReportedByName) {
  // An exception leaving the locked body marks the lock as poisoned. It is caught here so that the
  // next lookup can show the failure as an error result.
  try {
    (void)store.profile->with([](ProfileStore&) -> int { throw std::runtime_error("boom"); });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(text(by_path(content)), "error: Folder Store lock is poisoned");
}

}  // namespace
}  // namespace quorex::folder_store
