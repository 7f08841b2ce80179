#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "services/open_with/open_with.h"

namespace quorex::commands {

Result<std::vector<open_with::OpenWithHandler>> get_open_with_handlers_cmd(std::string path);
// Starts only a handler that the file's type lists.
Status open_path_with_handler_cmd(std::string file_path, std::string app_bundle_path);
// The probe file's path in Quorex Home.
Result<std::string> ensure_open_with_probe_cmd(std::string extension);

}  // namespace quorex::commands
