#pragma once

#include <string>
#include <vector>

namespace quorex::lib {

enum class RunMode { Window, Serve, CaptureHost, Help, Version };

struct CommandLine {
  RunMode mode = RunMode::Window;
  unsigned short port = 0;            // --port N (serve mode)
  std::vector<std::string> app_args;  // the program's path and the arguments that may name paths
  std::string error;                  // a malformed option
};

CommandLine parse_command_line(const std::vector<std::string>& args);

// What `--help` prints.
std::string usage_text();

}  // namespace quorex::lib
