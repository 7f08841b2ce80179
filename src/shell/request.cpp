/*
 * Stores headers as an ordered list and delivers replies through a sink that is used at most once.
 * Explicit answers and the error for a dropped channel all go through send.
 */
#include "shell/request.h"

#include <strings.h>

namespace quorex::shell {

void Headers::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  std::erase_if(entries_, [&](const auto& entry) {
    // Lengths are compared first because strncasecmp stops after name.size() characters: "Accept"
    // would otherwise match "Accept-Language".
    return entry.first.size() == name.size() && ::strncasecmp(entry.first.data(), name.data(), name.size()) == 0;
  });
  add(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
      // The first match wins, and the view points into the stored entry, so changing the headers
      // can invalidate it.
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

ReplyChannel& ReplyChannel::operator=(ReplyChannel&& other) noexcept {
  if (this != &other) {
    if (sink_) send(Reply{Reply::Kind::Error, "Command was dropped without an answer", {}});
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

ReplyChannel::~ReplyChannel() {
  if (sink_) send(Reply{Reply::Kind::Error, "Command was dropped without an answer", {}});
}

void ReplyChannel::json(std::string text) { send(Reply{Reply::Kind::Json, std::move(text), {}}); }

void ReplyChannel::bytes(Bytes data) { send(Reply{Reply::Kind::Bytes, {}, std::move(data)}); }

void ReplyChannel::error(std::string message) {
  send(Reply{Reply::Kind::Error, std::move(message), {}});
}

void ReplyChannel::send(Reply reply) {
  // The sink is emptied before it runs, so a second answer finds none and is ignored.
  auto sink = std::exchange(sink_, nullptr);
  if (sink) sink(std::move(reply));
}

}  // namespace quorex::shell
