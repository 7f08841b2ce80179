/*
 * Answers commands about application paths, session backup and window transparency by passing them
 * to the library layer; only revealing the home folder has steps of its own.
 */
#include "commands/home_commands.h"

#include <filesystem>
#include <system_error>

#include "core/io_error.h"
#include "core/quorex_home.h"
#include "lib/main_window.h"
#include "lib/session_store.h"
#include "lib/system_paths.h"
#include "platform/opener.h"

namespace quorex::commands {

Result<std::map<std::string, std::string>> get_system_paths_cmd() { return lib::get_system_paths(); }

Result<std::string> get_drag_icon_path_cmd(std::reference_wrapper<shell::App>) { return lib::get_drag_icon_path(); }

Status reveal_quorex_home_cmd(std::reference_wrapper<shell::App>) {
  // Layout first, then the path: a failure in either ends the command before anything is opened.
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto home = QX_TRY(home::resolve_quorex_home());
  std::error_code error;
  // A directory that already exists is no error, so repeated calls go on to open it. The error
  // code form reports filesystem failures without throwing.
  std::filesystem::create_directories(home, error);
  if (error) return fail("Failed to create Quorex home: " + io_error_text(error));
  return platform::open_path(home, std::nullopt);
}

Result<std::string> get_state_file_path_cmd(std::string name) { return lib::get_state_file_path(name); }

Result<std::string> backup_session_state_cmd() { return lib::backup_session_state(); }

Status apply_window_transparency_cmd(std::reference_wrapper<shell::App> app, bool enabled) {
  lib::apply_window_transparency_to_app_windows(app, enabled);
  return {};
}

}  // namespace quorex::commands
