/*
 * Looks a root up in the folder store, where a missing root or store counts as not bound.
 */
#include "commands/asked_ahead.h"

#include "folder_store/folder_store.h"

namespace quorex::commands {

bool is_bound_workspace_root(shell::App& app, const std::optional<std::string>& root) {
  const auto store = app.state<folder_store::FolderStore>();
  return root && store && folder_store::is_indexed_structured_root(*store, *root);
}

}  // namespace quorex::commands
