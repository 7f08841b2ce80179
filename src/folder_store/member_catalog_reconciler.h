#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// The member catalog reconciler's handle: its shared scheduler (the queue of workspace
// paths waiting for reconciliation and the set already queued) and a weak reference to the
// Folder Store's profile part. The reconciliation workers come with the reconciler itself;
// this handle is what the Folder Store keeps and hands out.
class MemberCatalogReconciler {
 public:
  struct Scheduler {
    std::mutex mutex;
    std::deque<std::string> queue;
    std::unordered_set<std::string> queued;
  };

  MemberCatalogReconciler(std::shared_ptr<WorkspaceAccess> access, std::weak_ptr<ProfileStoreLock> profile,
                          shell::App& app)
      : access_(std::move(access)), profile_(std::move(profile)), app_(&app), scheduler_(std::make_shared<Scheduler>()) {}

  const std::shared_ptr<WorkspaceAccess>& workspace_access() const { return access_; }
  const std::weak_ptr<ProfileStoreLock>& profile() const { return profile_; }
  shell::App& app() const { return *app_; }
  const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

 private:
  std::shared_ptr<WorkspaceAccess> access_;
  std::weak_ptr<ProfileStoreLock> profile_;
  shell::App* app_;
  std::shared_ptr<Scheduler> scheduler_;
};

std::shared_ptr<MemberCatalogReconciler> spawn_member_catalog_workers(std::shared_ptr<WorkspaceAccess> access,
                                                                      std::weak_ptr<ProfileStoreLock> profile,
                                                                      shell::App& app);

}  // namespace quorex::folder_store
