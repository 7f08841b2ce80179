/*
 * Drives two member catalog commands with raw JSON argument strings and compares the exact text
 * that comes back, first with the reconciler not started and then with it running. Both tests pass
 * a plain temporary directory as the path, so neither exercises a successful reconcile.
 */
#include "commands/member_catalog_commands.h"

#include <gtest/gtest.h>

#include "support/folder_store_app.h"
#include "support/temp_dir.h"

namespace quorex::commands {
namespace {

class MemberCatalogCommands : public testing::FolderStoreApp {
 protected:
  // Also runs after the gate test, which starts no reconciler, so stopping must tolerate one that
  // was never started.
  void TearDown() override { folder_store::stop_member_catalog_reconciler(*store); }

  std::string reconcile(const std::string& args) { return call("reconcile_workspace_cmd", args); }
  std::string queue(const std::string& args) { return call("queue_workspace_reconcile_cmd", args); }

  testing::TempDir plain;
};

TEST_F(MemberCatalogCommands, BothAnswerTheReconcilerGateBeforeStartUp) {
  const std::string path = quoted(plain.path().string());
  EXPECT_EQ(reconcile(R"({"path":)" + path + R"(,"allowHashRecovery":true})"),
            "error: Member catalog reconciler is unavailable until Ready");
  EXPECT_EQ(queue(R"({"path":)" + path + "}"), "error: Member catalog reconciler is unavailable until Ready");
  // Arguments are read before the gate.
  EXPECT_EQ(reconcile(R"({"path":)" + path + R"(,"allowHashRecovery":"yes"})"),
            "error: invalid args `allowHashRecovery` for command `reconcile_workspace_cmd`: invalid type: string "
            "\"yes\", expected a boolean");
  EXPECT_EQ(queue("{}"),
            "error: invalid args `path` for command `queue_workspace_reconcile_cmd`: command "
            "queue_workspace_reconcile_cmd missing required key path");
}

TEST_F(MemberCatalogCommands, AFolderThatIsNoWorkspaceFolderIsReportedByTheWaitingCommandOnly) {
  folder_store::mark_folder_store_ready(*store);
  // Asserted rather than expected: without a running reconciler the calls below would not get past
  // the gate.
  ASSERT_TRUE(folder_store::start_member_catalog_reconciler(*store, app.app().events()));
  const std::string path = quoted(plain.path().string());
  // The empty entry omits the key altogether, showing that `allowHashRecovery` is optional.
  for (const char* flag : {R"(,"allowHashRecovery":true)", R"(,"allowHashRecovery":false)", ""}) {
    EXPECT_EQ(reconcile(R"({"path":)" + path + flag + "}"),
              "error: Not a Quorex Workspace Folder (descriptor not found)")
        << flag;
  }
  // "null" reports only that the request was accepted; the second call shows that repeating the
  // same path is no error.
  EXPECT_EQ(queue(R"({"path":)" + path + "}"), "null");
  EXPECT_EQ(queue(R"({"path":)" + path + "}"), "null");
}

}  // namespace
}  // namespace quorex::commands
