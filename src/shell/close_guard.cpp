/*
 * Decides whether a close request is held, using the time of the oldest unanswered one.
 */
#include "shell/close_guard.h"

namespace quorex::shell {

void CloseGuard::set(bool installed) {
  installed_ = installed;
  unanswered_since_.reset();
}

bool CloseGuard::hold(Clock::time_point now) {
  if (!installed_) return false;
  if (unanswered_since_ && now - *unanswered_since_ >= kSilenceLimit) {
    unanswered_since_.reset();
    return false;
  }
  // Repeated requests keep the first time: asked at 0 s and 4 s, the window stays; at 10 s it may
  // close.
  if (!unanswered_since_) unanswered_since_ = now;
  return true;
}

}  // namespace quorex::shell
