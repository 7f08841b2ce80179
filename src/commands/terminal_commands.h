#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/terminal/terminal_state.h"
#include "shell/app.h"

namespace quorex::shell {
class EventHub;
}

namespace quorex::commands {

using TerminalStateParam = std::shared_ptr<terminal::TerminalState>;

// How long a window's sessions outlive its last event connection: a page that reconnects (a
// dropped socket) finds them again; a closed or reloaded window's shells end after it.
inline constexpr std::chrono::milliseconds kTerminalChannelGrace{30'000};

// Ends each window's sessions when its last event connection has stayed closed for `grace`.
void end_terminals_when_channels_close(shell::EventHub& hub, shell::App& app,
                                       std::chrono::milliseconds grace = kTerminalChannelGrace);

// The session's events go to the calling window only; the other commands find only the
// calling window's sessions.
Result<std::string> spawn_terminal_cmd(std::reference_wrapper<shell::App> app, std::string window,
                                       TerminalStateParam state, std::string cwd, std::uint16_t cols,
                                       std::uint16_t rows);
Status write_terminal_cmd(TerminalStateParam state, std::string window, std::string id, std::vector<std::uint8_t> data);
Status resize_terminal_cmd(TerminalStateParam state, std::string window, std::string id, std::uint16_t cols,
                           std::uint16_t rows);
Status kill_terminal_cmd(TerminalStateParam state, std::string window, std::string id);

}  // namespace quorex::commands
