#pragma once

// Observation of a registered folder by its Folder ID: one snapshot of where it is, its
// presentation, the profile's and its bundle's revisions and its members, and a count of
// observers kept in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/catalog_readers.h"
#include "workspace/model/folder_presentation.h"

namespace quorex::folder_store {

struct FolderObservation {
  Uuid folder_id{};
  std::string normalized_path;
  std::string display_path;
  workspace::FolderStoreSnapshot folder;
  std::optional<std::string> storage_root;
  std::optional<std::int64_t> structured_revision;
  std::int64_t profile_revision = 0;
  std::vector<structured::StructuredMember> members;
  std::uint64_t observe_refcount = 0;
};

// Counted only once everything was read; the bundle is read through workspace access without
// the Folder Store lock.
ProfileResult<FolderObservation> observe_folder(const FolderStore& store, const Uuid& folder_id);

// One observer less; a folder never observed is left alone.
ProfileResult<void> release_folder_observation(const FolderStore& store, const Uuid& folder_id);

// The snapshot as the interface reads it.
std::string encode_folder_observation(const FolderObservation& observation);

}  // namespace quorex::folder_store
