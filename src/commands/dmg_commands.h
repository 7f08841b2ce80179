#pragma once

// The macOS disk-image and application-bundle commands: refusals here, and the uninstaller,
// which moves the given paths to the trash.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "shell/app.h"

namespace quorex::commands {

inline constexpr const char* kDmgOnlyOnMacos = "DMG handling is only supported on macOS";

Status mount_dmg_cmd(std::string dmg_path);
Status unmount_dmg_cmd(std::string mount_point);
Status get_dmg_app_info_cmd(std::string dmg_path);
Status install_dmg_app_cmd(std::string dmg_path);
// The Artifact Cache is asked for first, so before start-up the answer says it is not active.
Status get_dmg_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string dmg_path, std::uint32_t size);
Status get_macos_app_metadata_cmd(std::string app_path);
Status get_macos_app_related_files_cmd(std::string app_path);
// Each path that exists goes to the trash, in order; the first failure ends the command.
Status uninstall_macos_app_cmd(std::vector<std::string> paths);

}  // namespace quorex::commands
