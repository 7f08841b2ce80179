#pragma once

#include <string>
#include <vector>

namespace quorex::lib {

// The program's start-up: chooses the run mode from the command line and runs it.
// Answers the process's exit code.
int run(std::vector<std::string> args);

enum class RunMode { Window, Serve, CaptureHost };

struct CommandLine {
  RunMode mode = RunMode::Window;
  unsigned short port = 0;            // --port N (serve mode)
  std::vector<std::string> app_args;  // the program's path and the arguments that may name paths
  std::string error;                  // a malformed option
};

CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace quorex::lib
