/*
 * Checks the commands that inspect portable bundles, hide a workspace and relocate registered
 * folders, each against a real store and real directories. Replies are compared as text, and the
 * store is then read directly to confirm what changed or stayed. Bundle inspection depends on two
 * sources, the .quorex entry on disk and the registered locations, so the same directory gives
 * different answers before and after it is registered.
 */
#include "commands/folder_registry_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder_store/portable_inspection.h"
#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::current_path;
using testing::register_folder;

class FolderRegistryCommands : public testing::FolderStoreApp {
 protected:
  // The root is resolved before the name is added, so the returned path has no symlinks left in
  // its parent part. Names may contain slashes, as in "old/a/b", and existing directories are
  // accepted.
  fs::path folder(const std::string& name) {
    fs::path path = fs::canonical(env.root()) / "files" / name;
    fs::create_directories(path);
    return path;
  }
  // A portable bundle in `path`/.quorex with the given Folder ID.
  static void make_bundle(const fs::path& path, const Uuid& id) {
    fs::create_directories(path / ".stage");
    // The database is built under .stage and ends up in .quorex. Both lie in the same folder, and
    // .stage has to exist before the call.
    auto created = folder_store::structured::create_structured_folder_database(
        {.staging_root = path / ".stage",
         .folder_id = id,
         .store_generation = Uuid::random_v4(),
         .created_at_unix_ms = 1,
         .final_root = path / ".quorex"});
    ASSERT_TRUE(created) << created.error().message();
  }
  std::string inspect(const fs::path& path) {
    return call("inspect_portable_workspace_cmd", R"({"path":)" + quoted(path.string()) + "}");
  }
};

TEST_F(FolderRegistryCommands, PortableInspectionTellsACollisionFromTheSameFolder) {
  const Uuid id = Uuid::random_v4();
  const std::string text = id.to_string();
  fs::path here = folder("here");
  fs::path copy = folder("copy");
  fs::path plain = folder("plain");
  fs::path with_file = folder("with-file");
  // A regular file with the bundle's name counts as no bundle, and the reply equals that of a
  // plain folder.
  std::ofstream(with_file / ".quorex") << "not a bundle";
  make_bundle(here, id);
  // Two folders carry the same ID, as after copying a folder together with its bundle.
  make_bundle(copy, id);

  const std::string none = R"({"hasPortableBundle":false,"folderId":null,"hasCollision":false,"alreadyRegistered":false})";
  EXPECT_EQ(inspect(plain), none);
  EXPECT_EQ(inspect(with_file), none);
  // The second copy already exists on disk, yet there is no collision: the ID is compared with
  // registered folders, and none is registered under it so far.
  EXPECT_EQ(inspect(here), R"({"hasPortableBundle":true,"folderId":")" + text +
                               R"(","hasCollision":false,"alreadyRegistered":false})");

  register_folder(*store, here.string(), "structured-portable", std::nullopt, id);
  EXPECT_EQ(inspect(here), R"({"hasPortableBundle":true,"folderId":")" + text +
                               R"(","hasCollision":false,"alreadyRegistered":true})");
  // The ID now belongs to a registered folder at another path, which makes this a collision. Being
  // registered is judged for the inspected path, so that flag stays false.
  EXPECT_EQ(inspect(copy), R"({"hasPortableBundle":true,"folderId":")" + text +
                               R"(","hasCollision":true,"alreadyRegistered":false})");

  // A ".quorex" folder that is no bundle, and a path that is no folder, are errors.
  fs::path broken = folder("broken");
  fs::create_directories(broken / ".quorex");
  EXPECT_TRUE(inspect(broken).starts_with("error: ")) << inspect(broken);
  EXPECT_TRUE(inspect(env.root() / "missing").starts_with("error: failed to resolve Folder path: "));
}

TEST_F(FolderRegistryCommands, DeveloperFlagNeedsDeveloperModeAndAKnownFolder) {
  std::string id = register_folder(*store, folder("ws").string());
  // Reads the flag from the store on each call, so the loops below see the current value and not a
  // copy.
  auto hidden = [&] { return folder_store::read_developer_hidden(*store, *parse_uuid(id)); };
  struct Case {
    std::string body;
    std::string expected;
  };
  // The first body also has an invalid ID, so its reply shows that developer mode is checked
  // before the ID is parsed. The third ID is well formed but unknown, and fails only at the store.
  const std::vector<Case> refused{
      {R"({"workspaceId":"abc","hidden":true,"developerMode":false})",
       "error: Hide from Workspaces is available only in developer mode"},
      {R"({"workspaceId":"abc","hidden":true,"developerMode":true})", "error: Invalid workspace ID: abc"},
      {R"({"workspaceId":"00000000-0000-4000-8000-000000000001","hidden":true,"developerMode":true})",
       "error: invalid profile store: Folder 00000000-0000-4000-8000-000000000001 not found"},
      {R"({"workspaceId":")" + id + R"(","hidden":true,"developerMode":"yes"})",
       "error: invalid args `developerMode` for command `set_workspace_developer_hidden_cmd`: invalid type: string "
       "\"yes\", expected a boolean"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(call("set_workspace_developer_hidden_cmd", c.body), c.expected) << c.body;
    EXPECT_EQ(hidden(), false) << c.body;
  }
  // The flag starts out false, so trying true first makes both calls change it.
  for (bool value : {true, false}) {
    EXPECT_EQ(call("set_workspace_developer_hidden_cmd", R"({"workspaceId":")" + id + R"(","hidden":)" +
                                                             (value ? "true" : "false") + R"(,"developerMode":true})"),
              "null");
    EXPECT_EQ(hidden(), value);
  }
}

TEST_F(FolderRegistryCommands, RelocationMovesTheFolderAndEveryRegisteredDescendant) {
  fs::path old_root = folder("old");
  std::string parent = register_folder(*store, old_root.string(), "profile-configured");
  std::string child = register_folder(*store, folder("old/a/b").string(), "profile-configured");
  // The name "older" starts with the text "old" but is not inside that folder. Matching by plain
  // text prefix instead of whole path components would move it too.
  std::string sibling = register_folder(*store, folder("older").string(), "profile-configured");
  fs::path new_root = env.root() / "files" / "new";
  // The directory is moved on disk first, and the command then brings the registered paths in line
  // with it.
  fs::rename(old_root, new_root);
  // Resolving has to wait until after the rename, since canonical fails on a path that does not
  // exist.
  new_root = fs::canonical(new_root);

  // An old path without a registration is no error: the reply is null and the registered folders
  // stay as they were.
  EXPECT_EQ(call("relocate_folder_path_cmd", R"({"oldPath":)" + quoted((env.root() / "nothing").string()) +
                                                 R"(,"newPath":)" + quoted(new_root.string()) + "}"),
            "null");
  EXPECT_EQ(current_path(*store, parent), old_root.string());

  EXPECT_EQ(call("relocate_folder_path_cmd", R"({"oldPath":)" + quoted(old_root.string()) + R"(,"newPath":)" +
                                                 quoted(new_root.string()) + "}"),
            "null");
  EXPECT_EQ(current_path(*store, parent), new_root.string());
  // Only the leading part is replaced: old/a/b becomes new/a/b.
  EXPECT_EQ(current_path(*store, child), (new_root / "a" / "b").string());
  EXPECT_EQ(current_path(*store, sibling), (env.root() / "files" / "older").string());

  // The new path must exist. When it does not, the command fails and the parent keeps the location
  // from the last good move.
  EXPECT_TRUE(call("relocate_folder_path_cmd", R"({"oldPath":)" + quoted(new_root.string()) + R"(,"newPath":)" +
                                                   quoted((env.root() / "gone").string()) + "}")
                  .starts_with("error: "));
  EXPECT_EQ(current_path(*store, parent), new_root.string());
}

}  // namespace
}  // namespace quorex::commands
