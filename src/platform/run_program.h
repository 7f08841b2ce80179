#pragma once

#include <chrono>
#include <cstddef>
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

struct RunProgramError {
  enum class Kind { Spawn, Wait, Io, TimedOut, OutputTooLarge };
  Kind kind;
  std::string text;  // the I/O error text; empty for TimedOut and OutputTooLarge
};

struct RunOptions {
  // Written to the program's standard input, which is then closed; the null device without it.
  // Secrets go here, never into `args`, which every local user can read.
  std::optional<std::string> input;
  std::optional<std::chrono::milliseconds> limit;
  // A program whose two outputs together pass this is killed and the run is OutputTooLarge.
  std::size_t output_cap = static_cast<std::size_t>(-1);
  // The child leads a session of its own, and everything in its process group is killed
  // when it ends or is killed, so programs it started can neither outlive it nor hold its
  // outputs open until the limit.
  bool own_session = false;
  // Both outputs go to the null device instead of being collected.
  bool discard_output = false;
  // The program's whole environment ("NAME=value" entries); this process's own without it.
  std::optional<std::vector<std::string>> environment;
};

// Runs `program` (a path, not looked up) with `args`, standard input from the null device and
// both outputs drained at once. With a limit, a program still running when it is reached is
// killed and the run is TimedOut; its partial output is dropped. A program that closes its
// outputs is polled every 10 ms until it ends or the limit passes.
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::chrono::milliseconds> limit);
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args, const RunOptions& options);

}  // namespace quorex::platform
