#pragma once

#include <cstddef>
#include <string>

namespace quorex {

// What an event sink can tell of the events it has not yet delivered, so a producer that can
// wait (a terminal's output) waits for a slow page rather than overflowing its queue.
class EventBacklog {
 public:
  virtual ~EventBacklog() = default;
  // Bytes emitted to the window's pages and not yet sent on.
  virtual std::size_t pending_bytes(const std::string& label) = 0;
};

}  // namespace quorex
