#pragma once

// What the transition kinds share inside the engine.

#include <cstdint>
#include <string_view>

#include "folder_store/folder_registry.h"
#include "folder_store/transitions/folder_transition.h"

namespace quorex::folder_store::transitions {

// The stop hook's answer after `step` of a `kind` transition: stopped, as an error.
ProfileResult<void> checkpoint(std::string_view kind, std::string_view step);

// Undoes nothing more and finalizes the row "failed": the finalize error replaces `first`.
ProfileStoreError finalize_failed(sqlite::Database& db, const Uuid& operation_id, std::uint64_t now,
                                  ProfileStoreError first);

// Writes one line to standard error.
void log_warning(const std::string& message);

ProfileResult<FolderTransitionOutcome> convert_storage(ProfileStore& profile, std::string_view path,
                                                       const ConvertStorageRequest& request, std::uint64_t now);
ProfileResult<FolderTransitionOutcome> remove_workspace_data(ProfileStore& profile, std::string_view path,
                                                             std::uint64_t now);
ProfileResult<FolderTransitionOutcome> forget_workspace_by_path(ProfileStore& profile, std::string_view path,
                                                                std::uint64_t now);
ProfileResult<FolderTransitionOutcome> open_as_copy(ProfileStore& profile, std::string_view path, std::uint64_t now);
ProfileResult<FolderTransitionOutcome> promote_structured_local(ProfileStore& profile, std::string_view path,
                                                                const PromoteStructuredLocalRequest& request,
                                                                std::uint64_t now);

}  // namespace quorex::folder_store::transitions
