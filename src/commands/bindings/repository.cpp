#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/repository_commands.h"

namespace quorex::commands::bindings {

// A path the system cannot use answers as a folder without the file or repository, so
// `path` is a plain string here.
void get_package_info_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_package_info_cmd, AbsolutePathArg<std::string, "path">>(std::move(request));
}

void get_git_info_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", encoded_reply<commands::get_git_info_cmd, commands::encode_git_info_reply>, AbsolutePathArg<std::string, "path">>(std::move(request));
}

void get_repo_languages_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", encoded_reply<commands::get_repo_languages_cmd, commands::encode_repo_languages_reply>, AbsolutePathArg<std::string, "path">>(std::move(request));
}

}  // namespace quorex::commands::bindings
