/*
 * Runs catalog maintenance on one workspace runtime. A caller takes a runtime lock by name and,
 * inside its body, reconciles the members and then records the change. The reconcile step borrows
 * the connection batch by batch and notes whether a batch wrote; that answer decides whether the
 * later record call does anything. Reconciling must come before recording, and the caller must
 * already hold "writer", since the step does not take it.
 */
#include <algorithm>
#include <functional>
#include <optional>

#include "folder_store/workspace_access.h"
#include "folder_store/workspace_access/catalog_reconcile_step.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/member_relocation.h"

namespace quorex::folder_store {

namespace {

class RuntimeMaintenance final : public MaintainedWorkspace {
 public:
  explicit RuntimeMaintenance(std::shared_ptr<WorkspaceRuntime> runtime) : runtime_(std::move(runtime)) {}

  Status snapshot_workspace_descriptor() override {
    descriptor_ = QX_TRY(read_workspace_descriptor_copy(*runtime_));
    return {};
  }

  Status with_workspace_runtime_lock(std::string_view name, const std::function<void()>& body) override {
    NamedLock* lock = name == "maintenance" ? &runtime_->maintenance : name == "writer" ? &runtime_->writer : nullptr;
    if (lock == nullptr) return fail("Unknown workspace runtime lock " + std::string(name));
    auto held = QX_TRY(lock->lock());
    // An exception leaving the body unwinds through `held` and poisons the lock, so later attempts
    // on it fail.
    body();
    return {};
  }

  Result<std::string> touch_workspace_runtime() override {
    touched_ = QX_TRY(folder_store::touch_workspace_runtime(*runtime_));
    return touched_->descriptor.workspaceId;
  }

  Result<WorkspaceMembersReconciled> reconcile_workspace_members() override {
    // An earlier touch is reused; only a first call without one touches the runtime here.
    if (!touched_) QX_TRY_VOID(touch_workspace_runtime());
    auto reconciled = QX_TRY(run_catalog_reconcile_step(*runtime_, *touched_));
    catalog_unchanged_ = !reconciled.wrote;
    return reconciled;
  }

  // A run that wrote nothing leaves the cached snapshot standing.
  Status record_workspace_catalog_change() override {
    if (catalog_unchanged_) return {};
    return record_workspace_change(*runtime_, WorkspaceChangeKind::Catalog);
  }

 private:
  std::shared_ptr<WorkspaceRuntime> runtime_;
  std::optional<WorkspaceDescriptor> descriptor_;
  std::optional<TouchedDescriptor> touched_;
  // False until a reconcile succeeds without writing, so recording without a prior reconcile still
  // counts as a change.
  bool catalog_unchanged_ = false;
};

}  // namespace

Result<WorkspaceMembersReconciled> run_catalog_reconcile_step(WorkspaceRuntime& runtime,
                                                              const TouchedDescriptor& touched) {
  // The connection is checked out per batch, so readers get in between batches; writers
  // still wait, as the caller holds "writer".
  bool changed = false;
  auto connection = [&](const std::function<Status(sqlite::Database&)>& batch) -> Status {
    auto lease = QX_TRY(check_out_workspace_connection(runtime, touched));
    const auto pages = structured::stamp_ahead_of_write(touched.descriptor.storageRoot, &lease.db());
    const std::int64_t before = workspace_connection_changes(lease.db());
    Status done = batch(lease.db());
    // Compares the connection's change count rather than the batch's status, so a batch that wrote
    // and then failed still counts. With 40 before and 43 after, `changed` turns true, and later
    // batches that write nothing leave it so.
    if (workspace_connection_changes(lease.db()) != before) {
      changed = true;
      if (pages) structured::carry_structured_folder_pages(touched.descriptor.storageRoot, *pages, &lease.db());
    }
    return done;
  };
  // The steps run in their own lambda so that an early error return ends only the lambda and still
  // reaches the check below it.
  auto reconciled = [&]() -> Result<WorkspaceMembersReconciled> {
    // Moves a killed process journalled go first: their records name where each file went.
    QX_TRY_VOID(connection(
        [&](sqlite::Database& db) { return workspace::settle_member_moves(db, touched.descriptor); }));
    const auto counts = QX_TRY(workspace::reconcile_workspace_catalog(connection, touched.descriptor));
    WorkspaceMembersReconciled out;
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      auto revision = db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state WHERE singleton = 1");
      if (!revision) return fail(revision.error().message);
      // A negative revision becomes 0; cast directly, -1 would turn into the largest unsigned
      // value.
      out.catalog_revision = static_cast<std::uint64_t>(std::max<std::int64_t>(std::get<0>(*revision), 0));
      return {};
    }));
    out.counts = {counts.active, counts.indexed, counts.missing, counts.recovered};
    out.wrote = changed;
    return out;
  }();
  // On success `wrote` tells the caller to record the change. A failure carries no such result, so
  // batches already written are recorded here, or the cached snapshot would stand despite them. If
  // recording fails too, its error is the one returned.
  if (!reconciled && changed) QX_TRY_VOID(record_workspace_change(runtime, WorkspaceChangeKind::Catalog));
  return reconciled;
}

Result<std::shared_ptr<MaintainedWorkspace>> acquire_maintained_workspace(WorkspaceAccess& access,
                                                                          const std::string& path) {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return std::shared_ptr<MaintainedWorkspace>(std::make_shared<RuntimeMaintenance>(std::move(runtime)));
}

}  // namespace quorex::folder_store
