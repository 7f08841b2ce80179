#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/event_backlog.h"
#include "shell/app.h"

namespace quorex::shell {

// A page's open event connection.
class EventConnection {
 public:
  virtual ~EventConnection() = default;
  virtual void send(std::shared_ptr<const std::string> message) = 0;
  // Bytes sent to it and not yet written out.
  virtual std::size_t pending_bytes() const { return 0; }
};

// Delivers events to the event connections of the windows' pages.
class EventHub final : public EventSink, public EventBacklog {
 public:
  void attach(const std::string& label, std::weak_ptr<EventConnection> connection);
  // A connection ended; when it was its window's last, the closed-channel listeners run.
  void detach(const EventConnection* connection);
  // Runs `listener` with the label of each window whose last event connection closed.
  void on_window_channel_closed(std::function<void(const std::string& label)> listener);
  // Whether the window has an open event connection.
  bool has_channel(const std::string& label);
  void emit_all(const std::string& event, const std::string& payload) override;
  void emit_to(const std::string& label, const std::string& event, const std::string& payload) override;
  std::size_t pending_bytes(const std::string& label) override;

  // {"event":<event>,"payload":<payload>}
  static std::string frame(const std::string& event, const std::string& payload);

 private:
  void deliver(const std::string* label, std::shared_ptr<const std::string> message);

  std::mutex mutex_;
  std::vector<std::pair<std::string, std::weak_ptr<EventConnection>>> connections_;
  std::vector<std::function<void(const std::string&)>> closed_listeners_;
};

}  // namespace quorex::shell
