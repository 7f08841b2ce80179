#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/result.h"
#include "shell/app.h"

namespace quorex::commands {

// Refuses in this build and emits nothing: "debug_emit_drives_changed_cmd is only available in
// debug builds".
Status debug_emit_drives_changed_cmd(std::reference_wrapper<shell::App> app, std::optional<std::string> reason,
                                     std::optional<std::string> platform);

}  // namespace quorex::commands
