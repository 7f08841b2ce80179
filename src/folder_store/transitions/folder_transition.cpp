/*
 * Sends a folder transition request to the function for its type and holds the helpers that the
 * transitions share. Those functions report their steps to checkpoint, which asks the installed
 * hook whether to stop there, and they close a failed operation through finalize_failed. The hook
 * is the only state kept here, guarded by hook_mutex.
 */
#include "folder_store/transitions/folder_transition.h"

#include <cstdio>
#include <mutex>

#include "core/overloaded.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"

namespace quorex::folder_store {

namespace {

std::mutex hook_mutex;
FolderTransitionStopHook stop_hook;

}  // namespace

void set_folder_transition_stop_hook(FolderTransitionStopHook hook) {
  std::scoped_lock lock(hook_mutex);
  stop_hook = std::move(hook);
}

namespace transitions {

ProfileResult<void> checkpoint(std::string_view kind, std::string_view step) {
  FolderTransitionStopHook hook;
  {
    std::scoped_lock lock(hook_mutex);
    // Copied under the lock and called after its release, so a hook that itself calls
    // set_folder_transition_stop_hook does not deadlock on the mutex.
    hook = stop_hook;
  }
  if (hook && hook(kind, step)) {
    return tl::unexpected(ProfileStoreError::invalid("Folder transition stopped after " + std::string(step)));
  }
  return {};
}

ProfileStoreError finalize_failed(sqlite::Database& db, const Uuid& operation_id, std::uint64_t now,
                                  ProfileStoreError first) {
  // If the journal entry cannot be closed either, that error replaces `first`; otherwise the
  // original cause goes back to the caller.
  if (auto finalized = finalize_folder_transition_operation(db, operation_id, "failed", now); !finalized) {
    return std::move(finalized).error();
  }
  return first;
}

void log_warning(const std::string& message) { std::fprintf(stderr, "quorex: %s\n", message.c_str()); }

}  // namespace transitions

ProfileResult<FolderTransitionOutcome> run_folder_transition(ProfileStore& profile, std::string_view path,
                                                             const FolderTransitionRequest& request, std::uint64_t now) {
  // A new request type needs its own lambda here, or std::visit does not compile.
  return std::visit(
      Overloaded{
          [&](const ConvertStorageRequest& r) { return transitions::convert_storage(profile, path, r, now); },
          [&](const RemoveWorkspaceDataRequest&) { return transitions::remove_workspace_data(profile, path, now); },
          [&](const ForgetWorkspaceRequest&) { return transitions::forget_workspace_by_path(profile, path, now); },
          [&](const OpenAsCopyRequest&) { return transitions::open_as_copy(profile, path, now); },
          [&](const PromoteStructuredLocalRequest& r) {
            return transitions::promote_structured_local(profile, path, r, now);
          },
      },
      request);
}

}  // namespace quorex::folder_store
