/*
 * Binds starting, writing to, resizing and ending a terminal to handlers that share one
 * TerminalState. The calls after the spawn name their terminal by id and also pass the calling
 * window.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/terminal_commands.h"

namespace quorex::commands::bindings {

// The window comes before the state here, but after it in the calls below. Values are handed over
// by position, so a list can't be copied from one binding to another unchanged.
void spawn_terminal_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::spawn_terminal_cmd, AppHandle, CallingWindow, State<terminal::TerminalState, "state">,
             AbsolutePathArg<std::string, "cwd">, Arg<std::uint16_t, "cols">, Arg<std::uint16_t, "rows">>(std::move(request));
}

void write_terminal_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::write_terminal_cmd, State<terminal::TerminalState, "state">, CallingWindow,
             Arg<std::string, "id">, Arg<std::vector<std::uint8_t>, "data">>(std::move(request));
}

// Sizes are 16-bit and unsigned, as in the spawn, so columns and rows range from 0 to 65535.
void resize_terminal_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::resize_terminal_cmd, State<terminal::TerminalState, "state">, CallingWindow,
             Arg<std::string, "id">, Arg<std::uint16_t, "cols">, Arg<std::uint16_t, "rows">>(std::move(request));
}

void kill_terminal_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::kill_terminal_cmd, State<terminal::TerminalState, "state">, CallingWindow,
             Arg<std::string, "id">>(std::move(request));
}

}  // namespace quorex::commands::bindings
