#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

struct ProgramOutput {
  std::string out;
  std::string err;
  int exit_code = 0;  // 128 + the signal's number for a program ended by a signal
  int signal = 0;     // the signal that ended it; 0 when it exited
};

struct RunProgramOptions {
  // The child leads a session of its own, and everything in its process group is killed
  // with it, so programs it started cannot outlive a limit.
  bool own_session = false;
  // Both outputs go to the null device instead of being collected.
  bool discard_output = false;
};

struct RunProgramError {
  enum class Kind { Spawn, Wait, Io, TimedOut };
  Kind kind;
  std::string text;  // the I/O error text; empty for TimedOut
};

// Runs `program` (a path, not looked up) with `args`, standard input from the null device and
// both outputs drained at once. With a limit, a program still running when it is reached is
// killed and the run is TimedOut; its partial output is dropped. A program that closes its
// outputs is polled every 10 ms until it ends or the limit passes.
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::chrono::milliseconds> limit,
                                                   RunProgramOptions options = {});

}  // namespace quorex::platform
