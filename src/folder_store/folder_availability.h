#pragma once

#include <cstdint>
#include <string_view>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// Records whether a known folder is reachable. Only a real change of its current location's
// availability is written, and it raises the profile commit revision by one.
ProfileResult<void> set_folder_availability(ProfileStore& profile, std::string_view path, bool available,
                                            std::uint64_t observed_at_ms);

// The same under the Folder Store lock.
ProfileResult<void> set_folder_availability(const FolderStore& store, std::string_view path, bool available,
                                            std::uint64_t observed_at_ms);

}  // namespace quorex::folder_store
