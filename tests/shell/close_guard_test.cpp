/*
 * Checks when a window's close is held back for the page and when it goes through. set(true) both
 * installs the guard and counts as the page's answer; hold() takes the time as an argument, so ten
 * seconds pass without waiting.
 */
#include "shell/close_guard.h"

#include <gtest/gtest.h>

namespace quorex::shell {
namespace {

using namespace std::chrono_literals;

TEST(CloseGuard, LetsEveryCloseGoOnUntilThePageInstallsIt) {
  CloseGuard guard;
  const auto t0 = CloseGuard::Clock::now();
  EXPECT_FALSE(guard.hold(t0));
  guard.set(true);
  EXPECT_TRUE(guard.hold(t0));
  guard.set(false);
  EXPECT_FALSE(guard.hold(t0 + 1s));
}

TEST(CloseGuard, APageSilentForTenSecondsNoLongerHoldsTheNextClose) {
  const auto t0 = CloseGuard::Clock::now();
  struct Case {
    const char* name;
    bool answered;
    std::chrono::milliseconds second_request;
    bool held;
  };
  const Case cases[] = {
      {"silent, asked again soon", false, 9999ms, true},
      {"silent for ten seconds", false, 10000ms, false},
      {"answered, asked much later", true, 60000ms, true},
  };
  for (const auto& c : cases) {
    CloseGuard guard;
    guard.set(true);
    ASSERT_TRUE(guard.hold(t0)) << c.name;
    if (c.answered) guard.set(true);
    EXPECT_EQ(guard.hold(t0 + c.second_request), c.held) << c.name;
  }
}

TEST(CloseGuard, AfterASilentPageIsPassedTheNextRequestAsksAgain) {
  CloseGuard guard;
  const auto t0 = CloseGuard::Clock::now();
  guard.set(true);
  ASSERT_TRUE(guard.hold(t0));
  ASSERT_FALSE(guard.hold(t0 + 11s));
  // Letting a close through also forgets the unanswered request, so the one at 12 s starts afresh
  // although no answer has come.
  EXPECT_TRUE(guard.hold(t0 + 12s));
}

}  // namespace
}  // namespace quorex::shell
