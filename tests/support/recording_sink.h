#pragma once

#include <string>
#include <vector>

#include "core/event_sink.h"
#include "support/collected.h"

namespace quorex::testing {

// Every event emitted, as "<event> <payload>" for all windows and "<label>: <event> <payload>"
// for one.
class RecordingSink final : public EventSink {
 public:
  void emit_all(const std::string& event, const std::string& payload) override { events_.add(event + " " + payload); }
  void emit_to(const std::string& label, const std::string& event, const std::string& payload) override {
    events_.add(label + ": " + event + " " + payload);
  }
  std::vector<std::string> events() { return events_.items(); }
  bool wait_for_count(std::size_t count, std::chrono::milliseconds limit) {
    return events_.wait_for_count(count, limit);
  }
  // Waits until `done` holds for the events so far.
  template <class Done>
  bool wait_until(Done done, std::chrono::milliseconds limit) {
    return events_.wait_until(done, limit);
  }

 private:
  Collected<std::string> events_;
};

}  // namespace quorex::testing
