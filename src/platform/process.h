#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// The process's own command line as the system started it.
Result<std::vector<std::string>> own_command_line();

// Ends the process at once with `code`, after flushing the standard streams.
[[noreturn]] void exit_process(int code);

// Replaces the process with a fresh start of the same program; answers only on failure.
// Every descriptor but the standard ones is closed in the new program.
Status restart_process(const std::vector<std::string>& args);

}  // namespace quorex::platform
