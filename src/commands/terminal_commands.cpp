/*
 * Starts, feeds, resizes and kills terminal sessions on behalf of a window, and ends a window's
 * sessions once its channel has stayed closed for a grace period. The commands pass straight to
 * the shared terminal state.
 */
#include "commands/terminal_commands.h"

#include <map>
#include <mutex>

#include <boost/asio/steady_timer.hpp>

#include "shell/events.h"

namespace quorex::commands {

// hub and app are captured by reference, so both must outlive the callback and any pending timer.
void end_terminals_when_channels_close(shell::EventHub& hub, shell::App& app, std::chrono::milliseconds grace) {
  // Each close of a window's last channel starts its own count; only the latest may end the
  // sessions, so a reconnect followed by another drop still gets the whole grace.
  struct Closes {
    std::mutex mutex;
    std::map<std::string, std::uint64_t> latest;
  };
  auto closes = std::make_shared<Closes>();
  hub.on_window_channel_closed([&hub, &app, grace, closes](const std::string& label) {
    std::uint64_t mine = 0;
    {
      std::scoped_lock lock(closes->mutex);
      mine = ++closes->latest[label];
    }
    auto timer = std::make_shared<boost::asio::steady_timer>(app.io(), grace);
    // The handler holds its own timer, since destroying the timer would cancel the wait.
    timer->async_wait([timer, &hub, &app, closes, label, mine](const boost::system::error_code& error) {
      if (error) return;
      {
        std::scoped_lock lock(closes->mutex);
        // With a grace of 5 s and closes at 0 s and 3 s, the timer at 5 s holds 1 against a latest
        // of 2 and stops; the one at 8 s decides.
        if (closes->latest[label] != mine) return;
      }
      // A reconnect does not change the count, so it has to be looked for separately.
      if (hub.has_channel(label)) return;
      if (auto state = app.state<terminal::TerminalState>()) state->kill_window(label);
    });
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
