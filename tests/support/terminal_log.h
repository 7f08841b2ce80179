#pragma once

#include <sodium.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "support/collected.h"

namespace quorex::testing {

// The terminal events a window received, output decoded from base64.
struct TerminalEvent {
  std::string window;
  std::string name;   // "terminal_output:<id>" or "terminal_exit:<id>"
  std::string bytes;  // the decoded output; empty for an exit
};

class TerminalLog final : public EventSink {
 public:
  void emit_all(const std::string& event, const std::string& payload) override { record("*", event, payload); }
  void emit_to(const std::string& label, const std::string& event, const std::string& payload) override {
    record(label, event, payload);
  }

  // `payload` is the event's JSON text: a quoted base64 string, or empty.
  void record(const std::string& window, const std::string& event, const std::string& payload) {
    std::string bytes;
    if (payload.size() >= 2 && payload.front() == '"') {
      std::string text = payload.substr(1, payload.size() - 2);
      bytes.resize(text.size());
      std::size_t length = 0;
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                            nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        bytes = "<not base64>";
      } else {
        bytes.resize(length);
      }
    }
    events_.add({window, event, std::move(bytes)});
  }

  std::vector<TerminalEvent> events() { return events_.items(); }

  // Everything session `id` printed so far.
  std::string output(const std::string& id) {
    std::string out;
    for (const auto& event : events_.items()) {
      if (event.name == "terminal_output:" + id) out += event.bytes;
    }
    return out;
  }

  bool wait_for_output(const std::string& id, const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return events_.wait_until(
        [&](const std::vector<TerminalEvent>& events) {
          std::string out;
          for (const auto& event : events) {
            if (event.name == "terminal_output:" + id) out += event.bytes;
          }
          return out.find(text) != std::string::npos;
        },
        limit);
  }

  bool wait_for_exit(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return events_.wait_until(
        [&](const std::vector<TerminalEvent>& events) {
          for (const auto& event : events) {
            if (event.name == "terminal_exit:" + id) return true;
          }
          return false;
        },
        limit);
  }

 private:
  Collected<TerminalEvent> events_;
};

}  // namespace quorex::testing
