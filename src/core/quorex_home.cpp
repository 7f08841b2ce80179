/*
 * Works out where the program keeps its files, from environment variables with fallbacks below the
 * user's home folder. Most paths are built on resolve_quorex_home, while the application data and
 * cache folders go through xdg_base. Nothing is cached, so a changed variable shows in the next
 * call. Most functions only build a path; the layout and web browser functions also create
 * folders.
 */
#include "core/quorex_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/io_error.h"
#include "core/utf8.h"

namespace quorex::home {

Result<std::filesystem::path> user_home_folder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // path at once.
    return std::filesystem::path(entry->pw_dir);
  }
  return fail("No home directory");
}

Result<std::filesystem::path> resolve_quorex_home() {
  // A value that is not valid UTF-8 is passed over without an error, and the default folder is
  // used.
  if (const char* value = std::getenv("QUOREX_HOME"); value != nullptr && is_valid_utf8(value)) {
    return std::filesystem::path(value);
  }
  auto home = QX_TRY(user_home_folder());
  return home / ".quorex";
}

// Existing folders are accepted, so this can run at every start. The first failure ends the loop
// and leaves the folders made before it.
Status ensure_quorex_home_layout() {
  auto home = QX_TRY(resolve_quorex_home());
  for (const char* name : {"state", "data", "plugins", "themes", "workspaces"}) {
    std::error_code error;
    std::filesystem::create_directories(home / name, error);
    // create_directories reports an existing non-folder only through is_directory.
    if (!error && !std::filesystem::is_directory(home / name, error) && !error) {
      // Set only when the check itself succeeded; a failed check keeps its own error code.
      error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return fail("Failed to create " + std::string(name) + " dir: " + io_error_text(error));
  }
  return {};
}

Result<std::filesystem::path> state_dir() { return QX_TRY(resolve_quorex_home()) / "state"; }
Result<std::filesystem::path> themes_dir() { return QX_TRY(resolve_quorex_home()) / "themes"; }
Result<std::filesystem::path> app_db_path() { return QX_TRY(resolve_quorex_home()) / "data" / "app.db"; }
Result<std::filesystem::path> plugins_db_path() { return QX_TRY(resolve_quorex_home()) / "data" / "plugins.db"; }

Result<std::filesystem::path> web_browser_data_dir() {
  auto folder = QX_TRY(resolve_quorex_home()) / "data" / "web-browser";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(io_error_text(error));
  return folder;
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the default
// below the user's home folder.
Result<std::filesystem::path> xdg_base(const char* variable, const char* fallback) {
  // A relative or empty value is ignored in favour of the default.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  // Not QX_TRY here, because the message gains the name of the variable that could not be
  // resolved.
  auto home = user_home_folder();
  if (!home) return fail("could not resolve $" + std::string(variable) + ": " + home.error());
  return *home / fallback;
}

}  // namespace

Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier) {
  return QX_TRY(xdg_base("XDG_DATA_HOME", ".local/share")) / identifier;
}

Result<std::filesystem::path> resolve_app_cache_dir(std::string_view identifier) {
  return QX_TRY(xdg_base("XDG_CACHE_HOME", ".cache")) / identifier;
}

Result<std::filesystem::path> startup_log_path(std::string_view identifier) {
  auto folder = resolve_app_data_dir(identifier);
  if (!folder) return fail("Failed to resolve application data directory: " + folder.error());
  return *folder / "startup-log.json";
}

}  // namespace quorex::home
