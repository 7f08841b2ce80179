/*
 * Declares the commands that describe the package, Git state and languages found for a path, each
 * reporting failure through its Result.
 */
#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "services/repository/git_info.h"
#include "services/repository/languages.h"
#include "services/repository/package_info.h"

namespace quorex::commands {

Result<std::optional<repository::PackageInfo>> get_package_info_cmd(std::string path);
Result<repository::GitInfo> get_git_info_cmd(std::string path);
Result<repository::RepoLanguages> get_repo_languages_cmd(std::string path);

}  // namespace quorex::commands
