#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/open_with_commands.h"

namespace quorex::commands::bindings {

// The path checks read the disk, so they run in the blocking work with the rest.
void get_open_with_handlers_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"get_handlers task join error: ", encoded_reply<commands::get_open_with_handlers_cmd, commands::encode_open_with_handlers_reply>, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void open_path_with_handler_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"open_with task join error: ", commands::open_path_with_handler_cmd, AbsolutePathArg<std::string, "filePath">,
               AbsolutePathArg<std::string, "appBundlePath">>(std::move(request));
}

// A task without a join label; its file work runs on the blocking pool.
void ensure_open_with_probe_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::ensure_open_with_probe_cmd, Arg<std::string, "extension">>(std::move(request));
}

}  // namespace quorex::commands::bindings
