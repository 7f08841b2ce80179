#pragma once

#include <span>
#include <string_view>

#include "shell/request.h"

namespace quorex::commands {

using Binding = void (*)(shell::CommandRequest&&);

struct CommandEntry {
  std::string_view name;
  Binding binding;
};

// Every command the core offers, each with its one binding.
std::span<const CommandEntry> command_table();

// Exact lookup: same length, same bytes.
Binding find_command(std::string_view name);

// The core's entry point for its own commands. Returns false, without answering, when no
// command has the name; the shell then answers "Command <name> not found".
bool invoke_handler(shell::CommandRequest&& request);

}  // namespace quorex::commands
