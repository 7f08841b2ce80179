/*
 * Drives an int channel through its two ways of closing: the last sender going away, and the
 * receiver being closed or dropped. Receives report a value, a timeout or a closed channel, while
 * sends report refusal by returning false.
 */
#include "core/channel.h"

#include <thread>

#include <gtest/gtest.h>

namespace quorex {
namespace {

using namespace std::chrono_literals;
using Status = ChannelReceiver<int>::Status;

TEST(Channel, DeliversInOrderAndClosesWithTheLastSender) {
  auto [sender, receiver] = make_channel<int>();
  {
    auto copy = sender;
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(copy.send(2));
    auto moved = std::move(copy);
    EXPECT_TRUE(moved.send(3));
  }
  EXPECT_EQ(receiver.receive(), 1);
  EXPECT_EQ(receiver.receive_for(0ms).value, 2);
  EXPECT_EQ(receiver.receive(), 3);
  // The queue is empty but a sender still lives, so this is TimedOut and not Closed.
  EXPECT_EQ(receiver.receive_for(0ms).status, Status::TimedOut);

  // The copy's line ended with the block above, so this drops the last sender. Both receives must
  // now return at once, even with an hour to wait.
  sender = {};
  EXPECT_EQ(receiver.receive(), std::nullopt);
  EXPECT_EQ(receiver.receive_for(1h).status, Status::Closed);
}

TEST(Channel, ReceiverCloseWakesAWaitAndRefusesLaterSends) {
  auto [sender, receiver] = make_channel<int>();
  std::thread closer([&receiver] {
    std::this_thread::sleep_for(20ms);
    receiver.close();
  });
  EXPECT_EQ(receiver.receive_for(1h).status, Status::Closed);
  // The thread holds the receiver by reference, so it is joined before the test leaves.
  closer.join();
  EXPECT_FALSE(sender.send(4));
}

TEST(Channel, DroppedReceiverRefusesSends) {
  auto [sender, receiver] = make_channel<int>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace quorex
