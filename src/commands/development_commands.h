#pragma once

#include <string>

#include "core/result.h"

namespace quorex::shell {
class App;
}

namespace quorex::commands {

// The development program's forms of the content-author commands. The development entry point
// installs them before the program runs; a release program installs none and the commands refuse.
struct DevelopmentCommands {
  bool (*has_main_window)(shell::App& app);
  Result<std::string> (*author_project_root)();
  Result<std::string> (*resolve_author_path)(const std::string& root, const std::string& relative);
  Status (*reload_main_window)(shell::App& app);
  Status (*open_author_window)(shell::App& app);
};

// Installs `commands` (nullptr: none) for every later call.
void install_development_commands(const DevelopmentCommands* commands);
const DevelopmentCommands* development_commands();

}  // namespace quorex::commands
