#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/result.h"

namespace quorex::shell {

// Whether a window's close request waits for its page. A page that installed the guard is
// asked ("close-requested") and destroys the window itself once its documents are safe; a page
// that has not answered a request for 10 s no longer holds the next one, so a hung page can
// always be closed.
class CloseGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kSilenceLimit{10};

  // The page's call: installs or removes the guard. Any call counts as the page's answer.
  void set(bool installed);
  bool installed() const { return installed_; }

  // A close request at `now`: true when the window stays and the page is asked.
  bool hold(Clock::time_point now);

 private:
  bool installed_ = false;
  std::optional<Clock::time_point> unanswered_since_;
};

// Windows whose window system can close them behind the page's back. Without one (headless),
// only the page's own Close closes a window, so there is nothing to hold.
class CloseGuardWindows {
 public:
  virtual ~CloseGuardWindows() = default;
  virtual Status set_close_guard(const std::string& label, bool on) = 0;
};

}  // namespace quorex::shell
