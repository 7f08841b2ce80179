/*
 * Runs the notifier that gathers drive-change notices into single events against a made-up clock,
 * so that exact times can be checked without real waiting. ScriptedNotices plays the receiver: the
 * notifier calls its receive functions, and these move the clock to whatever comes first, a
 * notice, the closing or, in a limited wait, the deadline. run() stamps each emitted change with
 * that clock and returns the list, which the tests compare whole. A last test fixes the JSON text
 * of a change.
 */
#include "services/volumes/drive_change_notifier.h"

#include <gtest/gtest.h>

namespace quorex::volumes {
namespace {

using namespace std::chrono_literals;
using Status = DriveChangeReceiver::Status;

// A channel on a clock of its own: notices arrive at fixed times, waits move the clock.
class ScriptedNotices {
 public:
  struct Notice {
    long at_ms;
    DriveChange change;
  };
  ScriptedNotices(std::vector<Notice> notices, std::optional<long> closes_at_ms)
      : notices_(std::move(notices)), closes_at_(closes_at_ms) {}

  long now() const { return now_; }

  std::optional<DriveChange> receive() {
    if (next_ < notices_.size() && !(closes_at_ && *closes_at_ <= notices_[next_].at_ms)) {
      now_ = std::max(now_, notices_[next_].at_ms);
      return notices_[next_++].change;
    }
    if (closes_at_) now_ = std::max(now_, *closes_at_);
    // With the script used up and no closing time the channel also reads as closed; that is what
    // ends a run whose notices have all been handled.
    return std::nullopt;
  }

  // A notice exactly at the deadline still counts as received, and a closing at the same time as a
  // notice wins. With the clock at 600 and a limit of 400 the deadline is 1000, so a closing at
  // 800 ends the wait there and sets the clock to 800.
  DriveChangeReceiver::Outcome receive_for(std::chrono::milliseconds limit) {
    const long deadline = now_ + limit.count();
    const bool notice_due = next_ < notices_.size() && notices_[next_].at_ms <= deadline;
    if (closes_at_ && *closes_at_ <= deadline && (!notice_due || *closes_at_ <= notices_[next_].at_ms)) {
      now_ = *closes_at_;
      return {Status::Closed, std::nullopt};
    }
    if (notice_due) {
      now_ = notices_[next_].at_ms;
      return {Status::Received, notices_[next_++].change};
    }
    now_ = deadline;
    return {Status::TimedOut, std::nullopt};
  }

 private:
  std::vector<Notice> notices_;
  std::optional<long> closes_at_;
  std::size_t next_ = 0;
  long now_ = 0;
};

struct Emitted {
  long at_ms;
  DriveChange change;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

std::vector<Emitted> run(ScriptedNotices source) {
  std::vector<Emitted> emitted;
  run_drive_change_notifier(source, kDriveChangeQuiet, [&](const DriveChange& change) {
    emitted.push_back({source.now(), change});
  });
  return emitted;
}

constexpr DriveChange kMounted{DriveChangeReason::Mounted, DrivePlatform::Linux};
constexpr DriveChange kUnmounted{DriveChangeReason::Unmounted, DrivePlatform::Windows};
constexpr DriveChange kPoll{DriveChangeReason::Poll, DrivePlatform::Unknown};

TEST(DriveChangeNotifier, ABurstGivesOneEventAfterTheLastNoticeWithItsValues) {
  std::vector<ScriptedNotices::Notice> burst;
  for (long i = 0; i < 9; ++i) burst.push_back({i * 100, kMounted});
  burst.push_back({900, kUnmounted});
  // The last notice at 900 restarts the 400 ms quiet time, hence 1300; the nine before it leave no
  // trace, not even their value.
  EXPECT_EQ(run(ScriptedNotices(burst, std::nullopt)), (std::vector<Emitted>{{1300, kUnmounted}}));
}

TEST(DriveChangeNotifier, NoticesFurtherApartThanTheQuietTimeGiveAnEventEach) {
  EXPECT_EQ(run(ScriptedNotices({{0, kMounted}, {500, kUnmounted}}, std::nullopt)),
            (std::vector<Emitted>{{400, kMounted}, {900, kUnmounted}}));
}

TEST(DriveChangeNotifier, ASingleNoticeGivesAnEventAfterTheQuietTime) {
  EXPECT_EQ(run(ScriptedNotices({{250, kPoll}}, std::nullopt)), (std::vector<Emitted>{{650, kPoll}}));
}

TEST(DriveChangeNotifier, ClosingDropsTheBurstStillWaiting) {
  EXPECT_EQ(run(ScriptedNotices({{0, kMounted}, {500, kUnmounted}, {600, kMounted}}, 800)),
            (std::vector<Emitted>{{400, kMounted}}));
  EXPECT_EQ(run(ScriptedNotices({}, 0)), std::vector<Emitted>{});
}

TEST(DrivesChangedPayload, NamesReasonThenPlatform) {
  EXPECT_EQ(*json::to_json(kMounted), R"({"reason":"mounted","platform":"linux"})");
  EXPECT_EQ(*json::to_json(kUnmounted), R"({"reason":"unmounted","platform":"windows"})");
  EXPECT_EQ(*json::to_json(DriveChange{DriveChangeReason::Changed, DrivePlatform::Macos}),
            R"({"reason":"changed","platform":"macos"})");
  EXPECT_EQ(*json::to_json(kPoll), R"({"reason":"poll","platform":"unknown"})");
}

}  // namespace
}  // namespace quorex::volumes
