#pragma once

#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "lib/command_line.h"

namespace quorex::lib {

// The program's start-up: chooses the run mode from the command line and runs it.
// Answers the process's exit code.
int run(std::vector<std::string> args);

// Runs `io` on this thread until it stops. A handler's exception is logged and the thread
// goes on running the others: no request ends the process.
void run_io_thread(boost::asio::io_context& io);

}  // namespace quorex::lib
