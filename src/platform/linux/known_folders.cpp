/*
 * Resolves the user's standard folders through GLib and the program's own folder through /proc.
 * Both functions return nullopt when the system gives no answer, and neither checks that the
 * folder exists.
 */
#include "platform/known_folders.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace quorex::platform {

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  if (folder == KnownFolder::Home) {
    // HOME takes precedence, and an empty value counts as unset, so that it never becomes an empty
    // path.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
    const char* home = g_get_home_dir();
    if (home == nullptr) return std::nullopt;
    return std::filesystem::path(home);
  }
  GUserDirectory kind = G_USER_DIRECTORY_DESKTOP;
  switch (folder) {
    case KnownFolder::Desktop: kind = G_USER_DIRECTORY_DESKTOP; break;
    case KnownFolder::Documents: kind = G_USER_DIRECTORY_DOCUMENTS; break;
    case KnownFolder::Downloads: kind = G_USER_DIRECTORY_DOWNLOAD; break;
    case KnownFolder::Pictures: kind = G_USER_DIRECTORY_PICTURES; break;
    case KnownFolder::Videos: kind = G_USER_DIRECTORY_VIDEOS; break;
    case KnownFolder::Home: break;
  }
  const char* path = g_get_user_special_dir(kind);
  if (path == nullptr) return std::nullopt;
  return std::filesystem::path(path);
}

// The folder that holds the running executable, whatever the working directory is.
std::optional<std::filesystem::path> resource_dir() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

}  // namespace quorex::platform
