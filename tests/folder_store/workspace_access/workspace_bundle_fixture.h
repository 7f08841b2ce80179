#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "support/home_env.h"
#include "workspace/model/results.h"

namespace quorex::testing {

// A profile under temporary home and XDG folders and a content folder that the creation code
// turns into a registered Workspace Folder, local or portable.
class WorkspaceBundleTest : public ::testing::Test {
 protected:
  HomeEnv env;
  folder_store::FolderStore store;
  std::filesystem::path content;

  void SetUp() override {
    auto opened = folder_store::open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    content = folder("content");
  }

  // A new folder under the temporary root, canonical.
  std::filesystem::path folder(const std::string& name) {
    std::filesystem::create_directories(env.root() / name);
    return std::filesystem::canonical(env.root() / name);
  }

  // Registers `content` as a local Workspace Folder; the descriptor as the registry knows it.
  workspace::WorkspaceDescriptor local_workspace() { return local_workspace(content); }
  workspace::WorkspaceDescriptor local_workspace(const std::filesystem::path& folder) {
    auto made = folder_store::initialize_structured_folder(store, folder.native(), "Projects", 1000);
    EXPECT_TRUE(made) << made.error().message();
    if (!made) return {};
    return {std::filesystem::path(made->storage_root).filename().native(), made->root_path, "local",
            made->storage_root};
  }

  // The same, then converted to portable: the bundle moves into content/.quorex.
  workspace::WorkspaceDescriptor portable_workspace() { return portable_workspace(content); }
  workspace::WorkspaceDescriptor portable_workspace(const std::filesystem::path& folder) {
    workspace::WorkspaceDescriptor local = local_workspace(folder);
    auto converted = folder_store::run_folder_transition_locked(store, folder.native(),
                                                                folder_store::ConvertStorageRequest{true}, 2000);
    EXPECT_TRUE(converted) << converted.error().message();
    if (!converted) return {};
    return {local.workspaceId, local.rootPath, "portable", converted->storage_root};
  }
};

}  // namespace quorex::testing
