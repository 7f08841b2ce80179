/*
 * Feeds rows of ticks to a fresh QuietAfterWork and compares the answer at each one, so a row is
 * the whole history that the object sees.
 */
#include "shell/idle_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorex::shell {
namespace {

struct Tick {
  std::uint64_t posted;
  bool busy;
  bool release;
};

struct QuietCase {
  std::string name;
  std::vector<Tick> ticks;
};

class QuietAfterWorkTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietAfterWorkTest, ReleasesOnceWhenTheWorkHasBeenQuietLongEnough) {
  // With 2, the tick that brings a new count is not yet quiet: 5, 5, 5 releases on the third and
  // not again on the fourth. Busy ticks do not count either, so a long task releases on the second
  // idle tick after it. A count that never leaves zero releases nothing.
  QuietAfterWork quiet(2);
  const auto& ticks = GetParam().ticks;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(quiet.tick(ticks[i].posted, ticks[i].busy), ticks[i].release) << "tick " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, QuietAfterWorkTest,
    ::testing::Values(
        QuietCase{"NothingEverRan", {{0, false, false}, {0, false, false}, {0, false, false}}},
        QuietCase{"ABurstThenQuiet", {{5, false, false}, {5, false, false}, {5, false, true}, {5, false, false}}},
        QuietCase{"ALongTaskKeepsItBusy",
                  {{1, true, false}, {1, true, false}, {1, true, false}, {1, false, false}, {1, false, true}}},
        QuietCase{"NewWorkRestartsTheCount",
                  {{3, false, false}, {3, false, false}, {4, false, false}, {4, false, false}, {4, false, true}}},
        QuietCase{"ASecondBurstReleasesAgain",
                  {{2, false, false}, {2, false, false}, {2, false, true}, {9, false, false}, {9, false, false},
                   {9, false, true}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorex::shell
