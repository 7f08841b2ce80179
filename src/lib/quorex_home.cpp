/*
 * Finds the root folder for the program's own files and creates a fixed set of subfolders in it.
 * The layout step resolves the root itself and passes a failure up unchanged, so it needs no
 * earlier call.
 */
#include "lib/quorex_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/io_error.h"
#include "core/utf8.h"

namespace quorex::home {

namespace {

Result<std::filesystem::path> user_home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  // The entry lives in storage that a later lookup may overwrite, so its folder is copied into a
  // path at once.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::filesystem::path(entry->pw_dir);
  }
  return fail("No home directory");
}

}  // namespace

Result<std::filesystem::path> resolve_quorex_home() {
  // An override that is not valid UTF-8 is passed over without an error, and the user's home
  // folder decides instead.
  if (const char* value = std::getenv("QUOREX_HOME"); value != nullptr && is_valid_utf8(value)) {
    return std::filesystem::path(value);
  }
  auto home = QX_TRY(user_home_folder());
  return home / ".quorex";
}

Status ensure_quorex_home_layout() {
  auto home = QX_TRY(resolve_quorex_home());
  for (const char* name : {"state", "data", "plugins", "themes", "workspaces"}) {
    std::error_code error;
    std::filesystem::create_directories(home / name, error);
    // create_directories reports an existing non-folder only through is_directory.
    if (!error && !std::filesystem::is_directory(home / name, error) && !error) {
      error = std::make_error_code(std::errc::not_a_directory);
    }
    // The first failure ends the loop; folders created before it stay.
    if (error) return fail("Failed to create " + std::string(name) + " dir: " + io_error_text(error));
  }
  return {};
}

}  // namespace quorex::home
