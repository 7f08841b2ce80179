#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/result.h"

namespace quorex::platform {

struct ProgramOutput {
  std::string out;
  std::string err;
  int exit_code = 0;  // 128 + the signal's number for a program ended by a signal
  int signal = 0;     // the signal that ended it; 0 when it exited
};

struct RunProgramError {
  enum class Kind { Spawn, Wait, Io, TimedOut, OutputTooLarge, NotRegular };
  Kind kind;
  // The I/O error text; for NotRegular the input's path and what it is; empty for TimedOut and
  // OutputTooLarge.
  std::string text;
};

struct RunOptions {
  // Written to the program's standard input, which is then closed; the null device without it.
  // Secrets go here, never into `args`, which every local user can read.
  std::optional<std::string> input;
  std::optional<std::chrono::milliseconds> limit;
  // A program whose two outputs together pass this is killed and the run is OutputTooLarge.
  std::size_t output_cap = static_cast<std::size_t>(-1);
  // The files and folders the program will open. Each that exists must be a regular file or a
  // folder (links followed) when the run starts, else nothing starts and the run is NotRegular:
  // a named pipe or a device would hold the program, and the thread waiting for it, until the
  // limit.
  std::vector<std::filesystem::path> inputs;
  // Both outputs go to the null device instead of being collected.
  bool discard_output = false;
  // The program's whole environment ("NAME=value" entries); this process's own without it.
  std::optional<std::vector<std::string>> environment;
};

// Runs `program` (a path, not looked up) with `args`, standard input from the null device and
// both outputs drained at once. The program leads a session of its own and is killed when the
// thread that started it ends (the core killed included); when it ends, is killed at the limit
// or the run is given up, everything in its process group is killed with it, so nothing it
// started outlives it or holds its outputs open. With a limit, a program still running when it is reached is
// killed and the run is TimedOut; its partial output is dropped. A program that closes its
// outputs is polled every 10 ms until it ends or the limit passes.
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::chrono::milliseconds> limit);
Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args, const RunOptions& options);

// A program started ahead of its work: it waits on its standard input, a pipe, and writes its
// answer to its standard output, another pipe; its errors go to the null device. Like
// run_program's, it leads a session of its own and dies with the thread that started it, so
// that thread must outlive it; dropping it kills its whole group and reaps it.
class WaitingProgram {
 public:
  static Result<WaitingProgram, RunProgramError> start(const std::filesystem::path& program,
                                                       const std::vector<std::string>& args);
  WaitingProgram(WaitingProgram&& other) noexcept;
  WaitingProgram& operator=(WaitingProgram&& other) noexcept;
  WaitingProgram(const WaitingProgram&) = delete;
  WaitingProgram& operator=(const WaitingProgram&) = delete;
  ~WaitingProgram();

  pid_t pid() const { return pid_; }
  // Has not ended (nor been fed) yet; one that ended is reaped here.
  bool waiting();

  // Sends the file `input` to the program's standard input and closes it, collects its standard
  // output (OutputTooLarge past `output_cap`) and waits for its end, all within `limit`
  // (TimedOut). `input` must be a regular file (NotRegular otherwise). Once fed, the program is
  // gone: ended, or killed with its group.
  Result<ProgramOutput, RunProgramError> feed(const std::filesystem::path& input, std::chrono::milliseconds limit,
                                              std::size_t output_cap);

 private:
  WaitingProgram(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
  void end();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

}  // namespace quorex::platform
