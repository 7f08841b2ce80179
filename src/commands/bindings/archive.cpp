#include "commands/archive_commands.h"
#include "commands/binding.h"
#include "commands/bindings.h"

namespace quorex::commands::bindings {

void get_archive_preview_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Archive preview task join error: ", commands::get_archive_preview_cmd,
               AbsolutePathArg<std::string, "archivePath">, Arg<std::optional<std::uint32_t>, "maxEntries">>(std::move(request));
}

// Task commands whose archive work runs on the blocking pool, never on an io thread.
void archive_needs_password_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::archive_needs_password_cmd, AbsolutePathArg<std::string, "archivePath">>(std::move(request));
}

void extract_archive_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::extract_archive_cmd, AbsolutePathArg<std::string, "archivePath">,
             AbsolutePathArg<std::optional<std::string>, "destPath">, Arg<std::optional<std::string>, "password">,
             Arg<std::optional<std::string>, "scanId">>(std::move(request));
}

void compress_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::compress_cmd, AbsolutePathArg<std::vector<std::string>, "paths">, AbsolutePathArg<std::string, "outputPath">,
             Arg<std::string, "format">, Arg<std::optional<std::string>, "password">,
             Arg<std::optional<bool>, "overwrite">>(std::move(request));
}

}  // namespace quorex::commands::bindings
