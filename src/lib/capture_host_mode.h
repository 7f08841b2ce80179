#pragma once

// The capture-host run mode: a native-messaging host for browser extensions, reading
// requests on standard input and writing replies on standard output, on one thread.

#include "capture_host/capture_open.h"
#include "core/result.h"

namespace quorex::lib {

// Registers the host (outcome ignored), lays out Quorex Home, opens the Folder Store and
// marks it Ready, then answers requests from `in_fd` on `out_fd` until the input ends.
Status run_capture_host(int in_fd, int out_fd,
                        capture_host::ProgramStarter start_program = capture_host::start_quorex_detached);

// The run mode around it: frames go to a private copy of standard output while fd 1 points at
// standard error; SIGPIPE and SIGCHLD are ignored. Prints "Capture host failed: {}" and
// answers 1 on a failure, 0 at the end of input.
int run_capture_host_mode();

}  // namespace quorex::lib
