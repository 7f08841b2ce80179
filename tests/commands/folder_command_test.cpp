/*
 * Builds small commands from the binding templates and checks the order in which a request is
 * handled: the managed store is looked up, the arguments are bound, the readiness gate is asked,
 * and then the work runs. Each step has its own error text, so the reply shows where a request
 * stopped. The fixture supplies a managed store that starts out not ready; the last two tests use
 * a bare app without one.
 */
#include "commands/folder_command.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

// The reply proves two things at once: that the gate handed over a service and that the path
// argument arrived.
Result<std::string> gated(std::shared_ptr<folder_store::FolderStore>, std::string path,
                          std::shared_ptr<folder_store::WorkspaceAccess> access) {
  return access ? "ran on " + path : std::string("no service");
}

void gated_cmd(shell::CommandRequest&& request) {
  // The binding types follow the order of the parameters of gated. The leading text is the label
  // put before the message when the work ends in an exception.
  blocking_cmd<"Gated task join error: ", gated, FolderStoreState, AbsolutePathArg<std::string, "path">, WorkspaceAccessReady>(
      std::move(request));
}

// Bindings whose only hold on the Folder Store is a readiness gate after their argument.
Result<std::string> access_only(std::string path, std::shared_ptr<folder_store::WorkspaceAccess>) { return path; }
Result<std::string> reconciler_only(std::string path, std::shared_ptr<folder_store::MemberCatalogReconciler>) {
  return path;
}
void access_only_cmd(shell::CommandRequest&& request) {
  inline_cmd<access_only, AbsolutePathArg<std::string, "path">, WorkspaceAccessReady>(std::move(request));
}
void reconciler_only_cmd(shell::CommandRequest&& request) {
  inline_cmd<reconciler_only, AbsolutePathArg<std::string, "path">, ReconcilerReady>(std::move(request));
}

// Throws instead of returning an error Result, which takes the label path in blocking_cmd.
Result<std::string> failing(std::shared_ptr<folder_store::FolderStore>) { throw std::runtime_error("boom"); }

void failing_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Failing task join error: ", failing, FolderStoreState>(std::move(request));
}

class FolderCommandLayer : public testing::FolderStoreApp {
 protected:
  std::string run(commands::Binding binding, const std::string& body) {
    return testing::shown(app.call("test_cmd", *json::parse(body), binding));
  }
};

TEST_F(FolderCommandLayer, ArgumentsAreBoundBeforeTheGateAndTheGateBeforeTheWork) {
  // The store is not ready here either, so the reply shows that a missing argument is reported
  // before the gate.
  EXPECT_EQ(run(gated_cmd, "{}"),
            "error: invalid args `path` for command `test_cmd`: command test_cmd missing required key path");
  EXPECT_EQ(run(gated_cmd, R"({"path":"/a"})"), "error: Workspace access is unavailable until Ready");
  folder_store::mark_folder_store_ready(*store);
  EXPECT_EQ(run(gated_cmd, R"({"path":"/a"})"), R"("ran on /a")");
}

TEST_F(FolderCommandLayer, WorkThatDoesNotEndNormallyAnswersItsLabelAndTheNextCallRuns) {
  EXPECT_EQ(run(failing_cmd, "{}"), "error: Failing task join error: task panicked: boom");
  // The gate's usual refusal is the expected answer, since this test does not mark the store
  // ready. It shows that the earlier exception did not stop later commands from being handled.
  EXPECT_EQ(run(gated_cmd, R"({"path":"/a"})"), "error: Workspace access is unavailable until Ready");
}

TEST(FolderCommandLayerState, AStoreThatIsNotManagedIsReportedByItsKey) {
  testing::TestApp app;
  EXPECT_EQ(testing::shown(app.call("test_cmd", *json::parse(R"({"path":"/a"})"), gated_cmd)),
            "error: state not managed for field `folderStore` on command `test_cmd`. You must call `.manage()` "
            "before using this command");
}

// Before the Folder Store is managed a gate reports it by its key, whatever the arguments.
TEST(FolderCommandLayerState, AGateReportsAnUnmanagedStoreBeforeAnyArgument) {
  testing::TestApp app;
  // The empty body would also fail on the missing path, so getting the store error for both bodies
  // proves which check comes first.
  for (commands::Binding binding : {&access_only_cmd, &reconciler_only_cmd}) {
    for (const char* body : {"{}", R"({"path":"/a"})"}) {
      SCOPED_TRACE(body);
      EXPECT_EQ(testing::shown(app.call("test_cmd", *json::parse(body), binding)),
                "error: state not managed for field `folderStore` on command `test_cmd`. You must call "
                "`.manage()` before using this command");
    }
  }
}

}  // namespace
}  // namespace quorex::commands
