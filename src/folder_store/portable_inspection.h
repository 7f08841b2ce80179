#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "json/record.h"

namespace quorex::folder_store {

// What a folder's own bundle says before it is bound: its Folder ID, and whether the profile
// has that ID at another folder (a collision) or at this one.
struct PortableWorkspaceInspection {
  bool has_portable_bundle = false;
  std::optional<std::string> folder_id;
  bool has_collision = false;
  bool already_registered = false;
  friend bool operator==(const PortableWorkspaceInspection&, const PortableWorkspaceInspection&) = default;
};

template <std::same_as<PortableWorkspaceInspection> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PortableWorkspaceInspection", json::required("hasPortableBundle", &T::has_portable_bundle),
                         json::optional("folderId", &T::folder_id), json::required("hasCollision", &T::has_collision),
                         json::required("alreadyRegistered", &T::already_registered));
}

// Reads the folder's ".quorex" bundle (checked and opened as any bundle) under the Folder
// Store lock; a folder without a ".quorex" directory has no bundle.
ProfileResult<PortableWorkspaceInspection> inspect_portable_workspace(const FolderStore& store,
                                                                      std::string_view path);

// The folder's flag that hides it from the workspace lists.
ProfileResult<bool> read_developer_hidden(const FolderStore& store, const Uuid& folder_id);
ProfileResult<void> set_developer_hidden(const FolderStore& store, const Uuid& folder_id, bool hidden,
                                         std::uint64_t now_ms);

}  // namespace quorex::folder_store
