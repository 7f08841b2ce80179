#include "lib/system_paths.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/known_folders.h"

namespace quorex::lib {

namespace fs = std::filesystem;

std::map<std::string, std::string> get_system_paths() {
  using platform::KnownFolder;
  static constexpr std::array<std::pair<const char*, KnownFolder>, 6> kFolders{{
      {"home", KnownFolder::Home},
      {"desktop", KnownFolder::Desktop},
      {"documents", KnownFolder::Documents},
      {"downloads", KnownFolder::Downloads},
      {"pictures", KnownFolder::Pictures},
      {"videos", KnownFolder::Videos},
  }};
  std::map<std::string, std::string> paths;
  for (const auto& [key, folder] : kFolders) {
    auto path = platform::known_folder(folder);
    if (!path) continue;
    // The system names a Desktop even on a home without one; a folder that is not there is
    // left out like one the system does not name, so its favourite shows it cannot be opened.
    std::error_code error;
    if (folder != KnownFolder::Home && !fs::is_directory(*path, error)) continue;
    paths.emplace(key, path->string());
  }
  return paths;
}

Result<std::string> get_drag_icon_path() {
  auto resources = platform::resource_dir();
  if (!resources) return fail("Failed to resolve drag icon resource: the program's folder is unknown");
  const fs::path installed = *resources / "icons" / "drag-icon.png";
  std::error_code error;
  if (fs::exists(fs::symlink_status(installed, error)) && !error) return installed.string();
  // While developing, the program runs from a build folder inside the source tree.
  for (const char* up : {"../../..", "../..", ".."}) {
    const auto candidate = fs::canonical(*resources / up / "config" / "icons" / "32x32.png", error);
    if (!error) return candidate.string();
  }
  const auto candidate = fs::canonical(*resources / "icons" / "32x32.png", error);
  if (!error) return candidate.string();
  return fail("Could not find drag icon in development mode");
}

}  // namespace quorex::lib
