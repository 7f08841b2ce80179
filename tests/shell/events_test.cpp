/*
 * Checks that the hub reports a window's channel as closed once its last connection is detached,
 * using connections that discard what they are sent. Two connections share the label main, as
 * during a reload.
 */
#include "shell/events.h"

#include <gtest/gtest.h>

namespace quorex::shell {
namespace {

struct NullConnection final : EventConnection {
  void send(std::shared_ptr<const std::string>) override {}
};

TEST(EventHub, ChannelClosedListenersHearOnlyAWindowsLastConnection) {
  EventHub hub;
  std::vector<std::string> closed;
  hub.on_window_channel_closed([&](const std::string& label) { closed.push_back(label); });
  auto first = std::make_shared<NullConnection>();
  auto reloaded = std::make_shared<NullConnection>();
  auto other = std::make_shared<NullConnection>();
  hub.attach("main", first);
  hub.attach("main", reloaded);
  hub.attach("second", other);

  hub.detach(first.get());
  EXPECT_TRUE(closed.empty());
  hub.detach(other.get());
  hub.detach(reloaded.get());
  hub.detach(reloaded.get());  // already gone: nothing more
  // The order is that of the last detaches, not of attaching.
  EXPECT_EQ(closed, (std::vector<std::string>{"second", "main"}));
}

}  // namespace
}  // namespace quorex::shell
