#include "commands/directory_runtime_commands.h"

namespace quorex::commands {

Result<directory_runtime::DirectoryOpenResult> open_directory_cmd(std::reference_wrapper<shell::App> app,
                                                                  DirectoryRuntimeParam runtime, std::string path,
                                                                  std::optional<std::string> active_workspace_root,
                                                                  std::optional<bool> force, std::string window) {
  return directory_runtime::open_directory_session(*runtime, app, window, path, std::move(active_workspace_root),
                                                   force.value_or(false));
}

Status release_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window) {
  return directory_runtime::unwatch_directory(*runtime, window, path);
}

Status watch_directory_cmd(std::reference_wrapper<shell::App> app, DirectoryRuntimeParam runtime, std::string path,
                           std::string window) {
  return directory_runtime::watch_directory(*runtime, app, window, path);
}

Status unwatch_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window) {
  return directory_runtime::unwatch_directory(*runtime, window, path);
}

}  // namespace quorex::commands
