#pragma once

#include <string>

namespace quorex {

// Where services send events for the pages of the windows; the shell delivers them.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload` is JSON text.
  virtual void emit_all(const std::string& event, const std::string& payload) = 0;
  virtual void emit_to(const std::string& label, const std::string& event, const std::string& payload) = 0;
};

}  // namespace quorex
