/*
 * Answers the disk-image and application-bundle commands with fixed refusals, whatever arguments
 * they get. The uninstaller alone acts on the disk, handing paths to the trash one by one.
 */
#include "commands/dmg_commands.h"

#include <sys/stat.h>

#include "artifact_cache/artifact_cache.h"
#include "platform/trash.h"

namespace quorex::commands {

Status mount_dmg_cmd(std::string) { return fail(kDmgOnlyOnMacos); }
Status unmount_dmg_cmd(std::string) { return fail(kDmgOnlyOnMacos); }
Status get_dmg_app_info_cmd(std::string) { return fail(kDmgOnlyOnMacos); }
Status install_dmg_app_cmd(std::string) { return fail(kDmgOnlyOnMacos); }

Status get_dmg_thumbnail_cmd(std::reference_wrapper<shell::App> app, std::string, std::uint32_t) {
  if (!app.get().state<artifact_cache::ArtifactCache>()) return fail(std::string(artifact_cache::kArtifactCacheNotActive));
  return fail("DMG thumbnails are only supported on macOS");
}

Status get_macos_app_metadata_cmd(std::string) { return fail("Not supported on this platform"); }
Status get_macos_app_related_files_cmd(std::string) { return fail("Not supported on this platform"); }

Status uninstall_macos_app_cmd(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    struct stat info {};
    // `lstat` does not follow links, so a dangling link still counts as present and is trashed.
    // With a missing first path and a present second one, the first is passed over and the command
    // can still succeed.
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (auto trashed = platform::move_to_trash(path); !trashed) {
      return fail("Failed to delete " + path + ": " + trashed.error());
    }
  }
  return {};
}

}  // namespace quorex::commands
