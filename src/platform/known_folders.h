#pragma once

#include <filesystem>
#include <optional>

namespace quorex::platform {

enum class KnownFolder { Home, Desktop, Documents, Downloads, Pictures, Videos };

// The user's folder of that kind (the XDG user folders), when the system names one.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

// The folder holding the running program, where its installed resources live.
std::optional<std::filesystem::path> resource_dir();

}  // namespace quorex::platform
