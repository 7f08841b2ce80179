#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "folder_store/folder_store.h"
#include "support/home_env.h"
#include "support/test_app.h"

namespace quorex::testing {

// A test application whose Folder Store is opened on a fresh Quorex Home (QUOREX_HOME and
// the XDG folders point at temporary folders), called through the command table.
class FolderStoreApp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = folder_store::open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::make_shared<folder_store::FolderStore>(std::move(*opened));
    app.app().manage(store);
  }

  std::string call(const std::string& name, const std::string& body) { return shown(app.call_json(name, body)); }

  static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

  HomeEnv env;
  TestApp app;
  std::shared_ptr<folder_store::FolderStore> store;
};

}  // namespace quorex::testing
