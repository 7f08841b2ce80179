#pragma once

#include <string_view>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// Outside the Folder Store lock, before a call that opens the bundle of `path` under it: the
// bundle's page checks run here instead (structured::preverify_structured_folder_pages). Does
// nothing for a folder without a bundle; never fails.
void preverify_folder_bundle(const FolderStore& store, std::string_view path);

}  // namespace quorex::folder_store
