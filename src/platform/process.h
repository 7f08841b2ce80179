#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// The process's own command line as the system started it.
Result<std::vector<std::string>> own_command_line();

// The path of this program's file. When an update has replaced the file since the program
// started, the path where the new file now lies.
Result<std::string> own_program_path();

// Ends the process at once with `code`, after flushing the standard streams.
[[noreturn]] void exit_process(int code);

// Replaces the process with a fresh start of the program's file (the new one after an update);
// answers only on failure. Every descriptor but the standard ones is closed in the new program.
Status restart_process(const std::vector<std::string>& args);

}  // namespace quorex::platform
