/*
 * Declares the command that answers the debug report as JSON text, drawing on both the running
 * application and its Folder Store.
 */
#pragma once

// The settings window's debug report.

#include <functional>
#include <memory>

#include "commands/binding.h"
#include "core/result.h"
#include "folder_store/folder_store.h"
#include "shell/app.h"

namespace quorex::commands {

Result<JsonText> get_debug_info_cmd(std::reference_wrapper<shell::App> app,
                                    std::shared_ptr<folder_store::FolderStore> store);

}  // namespace quorex::commands
