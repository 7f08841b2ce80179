#pragma once

// What the transition kinds share inside the engine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folder_store/folder_registry.h"
#include "json/json.h"
#include "folder_store/transitions/folder_transition.h"

namespace quorex::folder_store::transitions {

// The stop hook's answer after `step` of a `kind` transition: stopped, as an error.
ProfileResult<void> checkpoint(std::string_view kind, std::string_view step);

// Undoes nothing more and finalizes the row "failed": the finalize error replaces `first`.
ProfileStoreError finalize_failed(sqlite::Database& db, const Uuid& operation_id, std::uint64_t now,
                                  ProfileStoreError first);

// The binding a Remove Workspace Data switch replaced; its journal row keeps it as
// "restoreBinding", so that a bundle the Trash refuses keeps its Workspace.
struct ReplacedBinding {
  std::string authority_kind;
  std::optional<std::string> bundle_locator;
  std::optional<std::string> bundle_generation;
  std::optional<std::string> transition_operation_id;
};
json::Value replaced_binding_value(const ReplacedBinding& binding);
std::optional<ReplacedBinding> read_replaced_binding(const json::Value& payload);

// Puts back the binding that the switch of `operation_id` replaced and drops the profile
// presentation the switch wrote, in one transaction.
ProfileResult<void> undo_removal_switch(sqlite::Database& db, const std::string& folder_id, const Uuid& operation_id,
                                        const ReplacedBinding& previous, std::int64_t at);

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
