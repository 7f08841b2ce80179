/*
 * Gathers a debug report from the application and its Folder Store and answers it as JSON text,
 * passing on either step's failure.
 */
#include "commands/debug_commands.h"

#include "lib/debug_report.h"

namespace quorex::commands {

Result<JsonText> get_debug_info_cmd(std::reference_wrapper<shell::App> app,
                                    std::shared_ptr<folder_store::FolderStore> store) {
  auto info = QX_TRY(lib::gather_debug_info(app.get(), *store));
  return JsonText{QX_TRY(json::to_json(info))};
}

}  // namespace quorex::commands
