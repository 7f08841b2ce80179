#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace quorex::testing {

// How much more memory the process has held at its peak since it was made, than when it was
// made: the resident high-water mark of /proc/self/status, reset first.
class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = status_bytes("VmRSS:");
  }
  std::int64_t rise() const { return status_bytes("VmHWM:") - start_; }

 private:
  static std::int64_t status_bytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(key)) return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
  }
  std::int64_t start_ = 0;
};

}  // namespace quorex::testing
