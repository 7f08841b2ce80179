#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quorex::testing {

// Opening a file or folder must not start a real program from the tests: with the system's
// desktop entries out of reach, an open fails and its message names what it tried to open.
class NoDesktopHandlers {
 public:
  explicit NoDesktopHandlers(const std::filesystem::path& empty) {
    const char* old = std::getenv("XDG_DATA_DIRS");
    if (old) saved_ = old;
    ::setenv("XDG_DATA_DIRS", empty.c_str(), 1);
  }
  ~NoDesktopHandlers() {
    if (saved_) {
      ::setenv("XDG_DATA_DIRS", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_DIRS");
    }
  }
  NoDesktopHandlers(const NoDesktopHandlers&) = delete;
  NoDesktopHandlers& operator=(const NoDesktopHandlers&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace quorex::testing
