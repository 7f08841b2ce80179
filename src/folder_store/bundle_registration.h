#pragma once

#include <cstdint>
#include <string>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/folder_registry.h"
#include "folder_store/profile_store_error.h"

namespace quorex::folder_store {

struct StructuredFolderRegistration {
  std::string normalized_path;
  std::string display_path;
  Uuid folder_id{};
  Uuid bundle_generation{};
  Uuid transition_operation_id{};
  std::int64_t now_ms = 0;
};

// Records a portable Structured Folder: its folder row, current location and binding, with the
// profile revision raised, in one transaction; an occupied path writes nothing.
ProfileResult<void> register_structured_folder(sqlite::Database& profile, const StructuredFolderRegistration& request);

// Inside the caller's transaction, before `folder_id` takes a current location with `identity`:
// another folder's current row holding that identity whose recorded path is gone, or is now
// another file (the old folder removed, its inode given to a new one), loses its identity and
// keeps its path and state. A row whose path still is that file is left, so the write fails.
ProfileResult<void> release_stale_platform_identity(sqlite::Database& profile, const PlatformIdentity& identity,
                                                    const std::string& folder_id);

// Inside the caller's transaction: the profile commit revision plus one.
ProfileResult<void> advance_profile_commit_revision(sqlite::Database& profile, std::int64_t now_ms);

}  // namespace quorex::folder_store
