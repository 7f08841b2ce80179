#pragma once

// The member catalog reconciler: a queue of Workspace Folder paths served by two worker
// threads. Requests for one path are merged, waiting requests go first, a request during a
// run asks for one more run, a background request may let the run settle for a while first, and
// a run that only background requests asked for is retried after 100, 250 and 500 ms. A
// successful run records the folder as available and announces a changed catalog with
// "workspace-catalog-reconciled".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/event_sink.h"
#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

using workspace::ReconcileResult;

struct MemberCatalogReconcileReport {
  std::string workspace_id;
  std::uint64_t catalog_revision = 0;
  ReconcileResult result;
};

// One run for a path, as it was queued.
using MemberCatalogRun = std::function<Result<MemberCatalogReconcileReport>(const std::string& path)>;

// Starts `body` on a thread of its own; false when no thread can be started.
using ThreadStarter = std::function<bool(std::function<void()> body)>;
bool start_detached_thread(std::function<void()> body);

// At most two member-catalog maintenance runs at once in the whole process.
class GlobalMaintenanceGate {
 public:
  static constexpr std::uint32_t kLimit = 2;
  // Waits while the gate is full, then counts the caller in.
  Status enter();
  // Counts one caller out and wakes one waiter.
  void release();
  std::uint32_t inside();

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  std::uint32_t count_ = 0;
};

GlobalMaintenanceGate& global_maintenance_gate();

// One run on a runtime: its "maintenance" lock, the gate, its "writer" lock, the member
// reconcile and the catalog change, released as "writer", gate, "maintenance".
Result<MemberCatalogReconcileReport> run_member_catalog_reconcile(MaintainedWorkspace& runtime,
                                                                  GlobalMaintenanceGate& gate);

// acquire_workspace_runtime for the path, then the run above under the process's gate.
Result<MemberCatalogReconcileReport> reconcile_member_catalog(WorkspaceAccess& access, const std::string& path);

// Records the folder's availability through the Folder Store, if it still exists.
Status update_folder_availability(const std::weak_ptr<ProfileStoreLock>& profile, const std::string& path,
                                  bool available);

// update_folder_availability(path, false) on a short-lived thread; its outcome is dropped.
void mark_folder_unavailable_in_background(const std::weak_ptr<ProfileStoreLock>& profile, std::string path,
                                           const ThreadStarter& start = start_detached_thread);

class MemberCatalogReconciler {
 public:
  struct Parts {
    MemberCatalogRun run;
    std::weak_ptr<ProfileStoreLock> profile;
    EventSink* events = nullptr;  // must outlive the reconciler
    ThreadStarter start_thread = start_detached_thread;
    std::shared_ptr<WorkspaceAccess> workspace_access;
  };

  // Starts the two workers; one that cannot start is tried again by the next waiting request.
  explicit MemberCatalogReconciler(Parts parts);
  // Stops the workers (see shutdown).
  ~MemberCatalogReconciler();
  MemberCatalogReconciler(const MemberCatalogReconciler&) = delete;
  MemberCatalogReconciler& operator=(const MemberCatalogReconciler&) = delete;

  const std::shared_ptr<WorkspaceAccess>& workspace_access() const { return workspace_access_; }
  const std::weak_ptr<ProfileStoreLock>& profile() const;

  // Lets the workers end after their current run and waits for them; waiters still waiting
  // are released with "Member catalog reconciliation worker stopped".
  void shutdown();

  // How many callers wait for the next run of `path`; tests wait on it.
  std::size_t waiting_for(const std::string& path) const;

  struct Scheduler;

 private:
  friend Result<ReconcileResult> queue_member_catalog_reconcile(MemberCatalogReconciler&, const std::string&);
  friend void queue_member_catalog_reconcile_in_background(MemberCatalogReconciler&, const std::string&,
                                                           std::chrono::milliseconds);

  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<WorkspaceAccess> workspace_access_;
};

// Waits for the next run of the path: its counts or its error text.
Result<ReconcileResult> queue_member_catalog_reconcile(MemberCatalogReconciler& reconciler, const std::string& path);

// Asks for a run of the path without waiting; never fails. With `settle`, the run starts no sooner
// than that from now, unless it is asked for again without waiting so long; requests meanwhile
// share it.
void queue_member_catalog_reconcile_in_background(MemberCatalogReconciler& reconciler, const std::string& path,
                                                  std::chrono::milliseconds settle = {});

// The production reconciler: runs through the workspace access service.
std::shared_ptr<MemberCatalogReconciler> spawn_member_catalog_workers(std::shared_ptr<WorkspaceAccess> access,
                                                                      std::weak_ptr<ProfileStoreLock> profile,
                                                                      EventSink& events);

}  // namespace quorex::folder_store
