#pragma once

// The terminal sessions of the whole run, keyed by id. A session belongs to the window that
// started it: another window's calls do not find it. One ordinary mutex serialises the
// operations and is released on every path, so a failed call leaves the others working.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "core/result.h"
#include "platform/pty.h"
#include "services/terminal/terminal_session.h"

namespace quorex::terminal {

class TerminalState {
 public:
  TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;
  // Ends every session and waits for them.
  ~TerminalState();

  // Starts the user's shell in `cwd` on a terminal of the size; its events go to `window`.
  // Failures: "Failed to open PTY: …", "Failed to spawn shell: …"; nothing is kept.
  Result<std::string> spawn(EventSink& events, const std::string& window, const std::string& cwd,
                            platform::TerminalSize size);
  // Failures: "Terminal session not found: {id}", "Failed to write to terminal: …".
  Status write(const std::string& window, const std::string& id, std::span<const std::uint8_t> bytes);
  // Failures: "Terminal session not found: {id}", "Failed to resize terminal: …".
  Status resize(const std::string& window, const std::string& id, platform::TerminalSize size);
  // Ends the window's session `id`; an id it does not own is no error and ends nothing.
  void kill(const std::string& window, const std::string& id);
  // Ends every session of the window.
  void kill_window(const std::string& window);
  // Ends every session and waits until each shell is gone.
  void end_all();

  // The shell's process id, for tests and diagnostics; none for an unknown id.
  std::optional<int> shell_pid(const std::string& id);

 private:
  std::shared_ptr<TerminalSession> find(const std::string& window, const std::string& id);
  void end_locked(std::shared_ptr<TerminalSession> session);
  void collect_ended_locked();

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<TerminalSession>> sessions_;
  // Killed sessions whose shells are still being ended.
  std::vector<std::shared_ptr<TerminalSession>> ending_;
};

}  // namespace quorex::terminal
