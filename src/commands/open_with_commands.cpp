/*
 * Checks paths before handlers are listed or started, and supplies Quorex Home for probe files;
 * the first failed step ends the command with its error.
 */
#include "commands/open_with_commands.h"

#include "core/quorex_home.h"

namespace quorex::commands {

Result<std::vector<open_with::OpenWithHandler>> get_open_with_handlers_cmd(std::string path) {
  QX_TRY_VOID(open_with::validate_open_with_file_path(path));
  return open_with::list_open_with_handlers(path);
}

Status open_path_with_handler_cmd(std::string file_path, std::string app_bundle_path) {
  QX_TRY_VOID(open_with::validate_open_with_file_path(file_path));
  // The handler is judged against this file, so the file's own check comes first.
  QX_TRY_VOID(open_with::validate_open_with_handler(file_path, app_bundle_path));
  return open_with::open_path_with_handler(file_path, app_bundle_path);
}

Result<std::string> ensure_open_with_probe_cmd(std::string extension) {
  const auto home = QX_TRY(home::resolve_quorex_home());
  return open_with::ensure_open_with_probe(home, extension);
}

}  // namespace quorex::commands
