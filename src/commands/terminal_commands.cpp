#include "commands/terminal_commands.h"

#include "shell/events.h"

namespace quorex::commands {

void end_terminals_when_channels_close(shell::EventHub& hub, shell::App& app) {
  hub.on_window_channel_closed([&app](const std::string& label) {
    if (auto state = app.state<terminal::TerminalState>()) state->kill_window(label);
  });
}

Result<std::string> spawn_terminal_cmd(std::reference_wrapper<shell::App> app, std::string window,
                                       TerminalStateParam state, std::string cwd, std::uint16_t cols,
                                       std::uint16_t rows) {
  return state->spawn(app.get().events(), window, cwd, {cols, rows});
}

Status write_terminal_cmd(TerminalStateParam state, std::string window, std::string id, std::vector<std::uint8_t> data) {
  return state->write(window, id, data);
}

Status resize_terminal_cmd(TerminalStateParam state, std::string window, std::string id, std::uint16_t cols,
                           std::uint16_t rows) {
  return state->resize(window, id, {cols, rows});
}

Status kill_terminal_cmd(TerminalStateParam state, std::string window, std::string id) {
  state->kill(window, id);
  return {};
}

}  // namespace quorex::commands
