/*
 * Keeps the list of window labels and their event connections, and sends each event as one JSON
 * frame shared by its receivers. The mutex guards both the connections and the closed-channel
 * listeners. Sends and listeners run after it is released, working on copies taken under it.
 * Connections are held weakly, so one whose owner has let go simply stops receiving.
 */
#include "shell/events.h"

#include <algorithm>

#include "json/json.h"

namespace quorex::shell {

void EventHub::attach(const std::string& label, std::weak_ptr<EventConnection> connection) {
  std::scoped_lock lock(mutex_);
  // Connections that died without a detach are swept out here. A label may appear more than once,
  // one entry for each connection.
  std::erase_if(connections_, [](const auto& entry) { return entry.second.expired(); });
  connections_.emplace_back(label, std::move(connection));
}

void EventHub::detach(const EventConnection* connection) {
  std::string label;
  std::vector<std::function<void(const std::string&)>> listeners;
  {
    std::scoped_lock lock(mutex_);
    // The connection must still be owned by a shared pointer during this call, since an expired
    // entry locks to null and would not match.
    auto found = std::find_if(connections_.begin(), connections_.end(),
                              [&](const auto& entry) { return entry.second.lock().get() == connection; });
    if (found == connections_.end()) return;
    label = found->first;
    connections_.erase(found);
    bool others = std::any_of(connections_.begin(), connections_.end(),
                              [&](const auto& entry) { return entry.first == label && !entry.second.expired(); });
    // With two connections under "main", the first detach ends here and only the second reaches
    // the listeners.
    if (others) return;
    // Copied so that they can run unlocked: a listener may call back into the hub, and the mutex
    // is not recursive.
    listeners = closed_listeners_;
  }
  for (const auto& listener : listeners) listener(label);
}

void EventHub::on_window_channel_closed(std::function<void(const std::string& label)> listener) {
  std::scoped_lock lock(mutex_);
  closed_listeners_.push_back(std::move(listener));
}

bool EventHub::has_channel(const std::string& label) {
  std::scoped_lock lock(mutex_);
  return std::any_of(connections_.begin(), connections_.end(),
                     [&](const auto& entry) { return entry.first == label && !entry.second.expired(); });
}

// The event name is quoted and escaped, but the payload is inserted as it stands and must already
// be JSON. An empty payload becomes null: "saved" gives {"event":"saved","payload":null}.
std::string EventHub::frame(const std::string& event, const std::string& payload) {
  std::string frame = "{\"event\":";
  json::append_quoted(frame, event);
  frame += ",\"payload\":";
  frame += payload.empty() ? std::string_view("null") : std::string_view(payload);
  frame += '}';
  return frame;
}

void EventHub::emit_all(const std::string& event, const std::string& payload) {
  deliver(nullptr, std::make_shared<const std::string>(frame(event, payload)));
}

void EventHub::emit_to(const std::string& label, const std::string& event, const std::string& payload) {
  // An event for a label without a live connection is dropped; nothing is stored for a page that
  // connects later.
  deliver(&label, std::make_shared<const std::string>(frame(event, payload)));
}

std::size_t EventHub::pending_bytes(const std::string& label) {
  std::size_t total = 0;
  std::scoped_lock lock(mutex_);
  for (const auto& [owner, weak] : connections_) {
    if (owner != label) continue;
    // Asked while the mutex is held, so a connection's pending_bytes() must not call the hub.
    if (auto connection = weak.lock()) total += connection->pending_bytes();
  }
  return total;
}

// A null label means every connection. The strong pointers collected under the lock keep the
// targets alive until their send() returns, even if one is detached in between.
void EventHub::deliver(const std::string* label, std::shared_ptr<const std::string> message) {
  std::vector<std::shared_ptr<EventConnection>> targets;
  {
    std::scoped_lock lock(mutex_);
    for (const auto& [owner, weak] : connections_) {
      if (label != nullptr && owner != *label) continue;
      if (auto connection = weak.lock()) targets.push_back(std::move(connection));
    }
  }
  for (const auto& connection : targets) connection->send(message);
}

}  // namespace quorex::shell
