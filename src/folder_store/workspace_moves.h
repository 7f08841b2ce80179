#pragma once

#include <string_view>

#include "core/result.h"
#include "folder_store/workspace_access.h"

namespace quorex::folder_store {

// Carries a moved file or folder (and everything under it) into the member records of every
// open workspace whose root holds the old or the new path, each as that workspace's writer.
Status move_workspace_member_paths(WorkspaceAccess& access, std::string_view old_path, std::string_view new_path);

// Registers again, under its new root, every open workspace whose root was moved.
Status run_workspace_descriptor_transition(WorkspaceAccess& access);

}  // namespace quorex::folder_store
