#include "commands/repository_commands.h"

namespace quorex::commands {

Result<std::optional<repository::PackageInfo>> get_package_info_cmd(std::string path) {
  return repository::get_package_info(path);
}

Result<repository::GitInfo> get_git_info_cmd(std::string path) { return repository::get_git_info(path); }

}  // namespace quorex::commands
