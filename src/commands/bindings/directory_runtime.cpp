#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/directory_runtime_commands.h"

namespace quorex::commands::bindings {

void open_directory_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Directory open task join error: ", commands::open_directory_cmd, AppHandle,
               State<directory_runtime::DirectoryRuntimeState, "runtime">, AbsolutePathArg<std::string, "path">,
               AbsolutePathArg<std::optional<std::string>, "activeWorkspaceRoot">, Arg<std::optional<bool>, "force">,
               Arg<std::optional<std::string>, "sortByProperty">,
               Arg<std::optional<std::string>, "restoredView">, Arg<std::optional<bool>, "onlyIfWorkspace">, CallingWindow,
               AcceptedListingForm>(std::move(request));
}

void release_directory_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Directory release task join error: ", commands::release_directory_cmd,
               State<directory_runtime::DirectoryRuntimeState, "runtime">, AbsolutePathArg<std::string, "path">, CallingWindow>(
      std::move(request));
}

void watch_directory_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::watch_directory_cmd, AppHandle, State<directory_runtime::DirectoryRuntimeState, "runtime">,
             AbsolutePathArg<std::string, "path">, CallingWindow>(std::move(request));
}

void unwatch_directory_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::unwatch_directory_cmd, State<directory_runtime::DirectoryRuntimeState, "runtime">,
             AbsolutePathArg<std::string, "path">, CallingWindow>(std::move(request));
}

}  // namespace quorex::commands::bindings
