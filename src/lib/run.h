#pragma once

#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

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

// Runs `io` on this thread until it stops. A handler's exception is logged and the thread
// goes on running the others: no request ends the process.
void run_io_thread(boost::asio::io_context& io);

}  // namespace quorex::lib
