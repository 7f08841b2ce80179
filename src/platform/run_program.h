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
};

struct RunProgramError {
  enum class Kind { Spawn, Wait, Io, TimedOut };
  Kind kind;
  std::string text;  // the I/O error text; empty for TimedOut
};

// Runs `program` (a path, not looked up) with `args`, standard input from the null device and
// both outputs drained at once. With a limit, a program still running when it is reached is
// killed and the run is TimedOut; its partial output is dropped.
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::chrono::milliseconds> limit);

}  // namespace quorex::platform
