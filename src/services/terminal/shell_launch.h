#pragma once

// What a terminal session starts: the user's shell, interactive and without arguments, in the
// program's own environment with the terminal's type laid over it.

#include <optional>
#include <string>
#include <vector>

#include "platform/pty.h"

namespace quorex::terminal {

// `shell_variable` when it names an executable, else the user's login shell when that does,
// else /bin/bash, else /bin/sh.
std::string choose_shell(const std::optional<std::string>& shell_variable);

// `environment` with TERM=xterm-256color and COLORTERM=truecolor, each replacing any earlier value.
std::vector<std::string> terminal_environment(std::vector<std::string> environment);

// The launch of the shell in `cwd`, from the process's own $SHELL and environment.
platform::PtyLaunch shell_launch(const std::string& cwd, platform::TerminalSize size);

}  // namespace quorex::terminal
