#pragma once

// One run of a sidecar tool (ExifTool, ffprobe) to its end or its limit, both outputs
// drained at once, the tool and everything it started gone when the run returns.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::metadata {

// `stdout` and `stderr` are macros of <cstdio>, so the two fields carry a suffix.
struct ToolOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::uint32_t exit_code = 0;  // 128 + the signal's number for a tool ended by a signal
};

struct ToolRunError {
  enum class Kind { Spawn, Wait, Io, Failed, TimedOut };
  Kind kind;
  std::string text;  // the system's error, or the runner's own text; empty for TimedOut
};

// A tool whose two outputs together pass this is killed; the run is then an Io failure.
inline constexpr std::size_t kToolOutputCap = std::size_t{64} << 20;

// Runs `tool` (a path, not looked up) on `input` with `args`, standard input from the null
// device, in a session of its own; an `input` that is not a regular file or a folder is an Io
// failure and starts nothing. A tool still running at `limit` (zero included) is killed with its
// group and the run is TimedOut, its output dropped. A non-zero exit code is not a failure here.
Result<ToolOutput, ToolRunError> run_external_tool(const std::filesystem::path& tool,
                                                   const std::filesystem::path& input,
                                                   const std::vector<std::string>& args,
                                                   std::chrono::milliseconds limit,
                                                   std::size_t output_cap = kToolOutputCap);

}  // namespace quorex::metadata
