#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/dmg_commands.h"

namespace quorex::commands::bindings {

void mount_dmg_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Mount task join error: ", commands::mount_dmg_cmd, AbsolutePathArg<std::string, "dmgPath">>(std::move(request));
}

void unmount_dmg_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Unmount task join error: ", commands::unmount_dmg_cmd, AbsolutePathArg<std::string, "mountPoint">>(
      std::move(request));
}

void get_dmg_app_info_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"DMG info task join error: ", commands::get_dmg_app_info_cmd, AbsolutePathArg<std::string, "dmgPath">>(
      std::move(request));
}

void install_dmg_app_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Install task join error: ", commands::install_dmg_app_cmd, AbsolutePathArg<std::string, "dmgPath">>(
      std::move(request));
}

void get_dmg_thumbnail_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"DMG thumbnail task join error: ", commands::get_dmg_thumbnail_cmd, AppHandle,
               AbsolutePathArg<std::string, "dmgPath">, Arg<std::uint32_t, "size">>(std::move(request));
}

void get_macos_app_metadata_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::get_macos_app_metadata_cmd, AbsolutePathArg<std::string, "appPath">>(std::move(request));
}

void get_macos_app_related_files_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::get_macos_app_related_files_cmd, AbsolutePathArg<std::string, "appPath">>(std::move(request));
}

// Trashes on the blocking pool, as delete_files_cmd does.
void uninstall_macos_app_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::uninstall_macos_app_cmd, AbsolutePathArg<std::vector<std::string>, "paths">>(std::move(request));
}

}  // namespace quorex::commands::bindings
