/*
 * Hands one tool run to the platform's program runner and translates its result or error into this
 * module's own types, so that callers need not know the runner's.
 */
#include "services/metadata/external_tool.h"

#include <fmt/format.h>

#include "platform/run_program.h"

namespace quorex::metadata {

Result<ToolOutput, ToolRunError> run_external_tool(const std::filesystem::path& tool,
                                                   const std::filesystem::path& input,
                                                   const std::vector<std::string>& args,
                                                   std::chrono::milliseconds limit, std::size_t output_cap) {
  using Kind = ToolRunError::Kind;
  platform::RunOptions options;
  options.limit = limit;
  options.output_cap = output_cap;
  // The input is not added to the arguments; a caller whose tool needs the path must also put it
  // in args.
  options.inputs = {input};
  auto run = platform::run_program(tool, args, options);
  if (!run) {
    auto& error = run.error();
    switch (error.kind) {
      case platform::RunProgramError::Kind::Spawn: return tl::unexpected(ToolRunError{Kind::Spawn, error.text});
      case platform::RunProgramError::Kind::Wait: return tl::unexpected(ToolRunError{Kind::Wait, error.text});
      case platform::RunProgramError::Kind::Io:
      // An input of the wrong kind is folded into Io, so callers can tell it from other Io errors
      // only by the text.
      case platform::RunProgramError::Kind::NotRegular: return tl::unexpected(ToolRunError{Kind::Io, error.text});
      case platform::RunProgramError::Kind::TimedOut: return tl::unexpected(ToolRunError{Kind::TimedOut, {}});
      case platform::RunProgramError::Kind::OutputTooLarge:
        // The runner's text is replaced by one that names the cap in force for this call.
        return tl::unexpected(ToolRunError{Kind::Io, fmt::format("output passed {} bytes", output_cap)});
    }
  }
  return ToolOutput{std::move(run->out), std::move(run->err), static_cast<std::uint32_t>(run->exit_code)};
}

}  // namespace quorex::metadata
