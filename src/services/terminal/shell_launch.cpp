/*
 * Describes the shell to start on a pseudo-terminal without starting it: choose_shell picks the
 * program, terminal_environment adjusts the variables, and shell_launch joins both with the folder
 * and size.
 */
#include "services/terminal/shell_launch.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorex::terminal {

std::string choose_shell(const std::optional<std::string>& shell_variable) {
  if (shell_variable && platform::is_executable_file(*shell_variable)) return *shell_variable;
  if (auto login = platform::login_shell(); login && platform::is_executable_file(*login)) return *login;
  if (platform::is_executable_file("/bin/bash")) return "/bin/bash";
  // The last resort is returned unchecked, so a result does not prove that the shell can run.
  return "/bin/sh";
}

std::vector<std::string> terminal_environment(std::vector<std::string> environment) {
  for (std::string_view entry : {std::string_view("TERM=xterm-256color"), std::string_view("COLORTERM=truecolor")}) {
    // The name keeps its "=", so TERM= removes each TERM entry but leaves TERM_PROGRAM alone.
    std::string_view name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& existing) { return existing.starts_with(name); });
    environment.emplace_back(entry);
  }
  return environment;
}

platform::PtyLaunch shell_launch(const std::string& cwd, platform::TerminalSize size) {
  const char* variable = std::getenv("SHELL");
  std::string shell = choose_shell(variable ? std::optional<std::string>(variable) : std::nullopt);
  platform::PtyLaunch launch;
  launch.program = shell;
  // By convention the first argument is the program's own name.
  launch.arguments = {shell};
  launch.environment = terminal_environment(platform::own_environment());
  launch.cwd = cwd;
  launch.size = size;
  return launch;
}

}  // namespace quorex::terminal
