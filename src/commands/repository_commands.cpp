/*
 * Passes each path on to the repository services and returns their results, failures included,
 * without adding checks of its own.
 */
#include "commands/repository_commands.h"

namespace quorex::commands {

// An empty optional is a success that carries no package record, distinct from a failed Result.
Result<std::optional<repository::PackageInfo>> get_package_info_cmd(std::string path) {
  return repository::get_package_info(path);
}

Result<repository::GitInfo> get_git_info_cmd(std::string path) { return repository::get_git_info(path); }

Result<repository::RepoLanguages> get_repo_languages_cmd(std::string path) {
  return repository::get_repo_languages(path);
}

}  // namespace quorex::commands
