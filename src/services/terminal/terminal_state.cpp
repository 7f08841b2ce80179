/*
 * Runs the operations on terminal sessions under one mutex and ends a session in two steps: it
 * leaves the map at once, so later calls no longer find it, then stays in a second list until its
 * background work is done. Spawning and killing prune that list as they go. Only shutdown waits
 * for shells that are still ending, and it does so with the mutex released.
 */
#include "services/terminal/terminal_state.h"

#include <utility>

#include "core/uuid.h"
#include "services/terminal/shell_launch.h"

namespace quorex::terminal {

TerminalState::~TerminalState() { end_all(); }

Result<std::string> TerminalState::spawn(EventSink& events, const std::string& window, const std::string& cwd,
                                         platform::TerminalSize size) {
  std::scoped_lock lock(mutex_);
  collect_ended_locked();
  // Checked before the terminal is opened, so a bad folder leaves nothing to undo.
  if (auto folder = platform::check_folder(cwd); !folder) return fail("Failed to spawn shell: " + folder.error());
  auto pty = platform::Pty::start(shell_launch(cwd, size));
  if (!pty) {
    const bool opening = pty.error().stage == platform::PtyStartError::Stage::Open;
    return fail((opening ? "Failed to open PTY: " : "Failed to spawn shell: ") + pty.error().text);
  }
  std::string id = Uuid::random_v4().to_string();
  sessions_.emplace(id, TerminalSession::start(events, window, id, std::move(*pty)));
  return id;
}

Status TerminalState::write(const std::string& window, const std::string& id, std::span<const std::uint8_t> bytes) {
  std::scoped_lock lock(mutex_);
  auto session = find(window, id);
  if (!session) return fail("Terminal session not found: " + id);
  return session->write(bytes);
}

Status TerminalState::resize(const std::string& window, const std::string& id, platform::TerminalSize size) {
  std::scoped_lock lock(mutex_);
  auto session = find(window, id);
  if (!session) return fail("Terminal session not found: " + id);
  return session->resize(size);
}

void TerminalState::kill(const std::string& window, const std::string& id) {
  std::scoped_lock lock(mutex_);
  collect_ended_locked();
  auto session = find(window, id);
  if (!session) return;
  // The local pointer keeps the session alive past the erase; if the map held the last reference,
  // the session's destructor would wait for the shell with the mutex held.
  sessions_.erase(id);
  end_locked(std::move(session));
}

void TerminalState::kill_window(const std::string& window) {
  std::scoped_lock lock(mutex_);
  collect_ended_locked();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second->window() != window) {
      ++it;
      continue;
    }
    auto session = std::move(it->second);
    it = sessions_.erase(it);
    end_locked(std::move(session));
  }
}

void TerminalState::end_all() {
  std::vector<std::shared_ptr<TerminalSession>> ending;
  {
    std::scoped_lock lock(mutex_);
    for (auto& [id, session] : sessions_) end_locked(std::move(session));
    sessions_.clear();
    ending = std::exchange(ending_, {});
  }
  // Each session has had its end() by now, so the shells wind down side by side, and this loop
  // takes about as long as the slowest one.
  for (auto& session : ending) session->wait_ended();
}

std::optional<int> TerminalState::shell_pid(const std::string& id) {
  std::scoped_lock lock(mutex_);
  auto found = sessions_.find(id);
  if (found == sessions_.end()) return std::nullopt;
  return found->second->pid();
}

// Needs the mutex held. Another window's session gives the same null as an unknown id.
std::shared_ptr<TerminalSession> TerminalState::find(const std::string& window, const std::string& id) {
  auto found = sessions_.find(id);
  if (found == sessions_.end() || found->second->window() != window) return nullptr;
  return found->second;
}

void TerminalState::end_locked(std::shared_ptr<TerminalSession> session) {
  session->end();
  ending_.push_back(std::move(session));
}

void TerminalState::collect_ended_locked() {
  std::erase_if(ending_, [](const std::shared_ptr<TerminalSession>& session) {
    if (!session->ended()) return false;
    // Does not hold up the mutex, since ended() has just answered true.
    session->wait_ended();
    return true;
  });
}

}  // namespace quorex::terminal
