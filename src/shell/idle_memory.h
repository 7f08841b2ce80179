#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "shell/work_lanes.h"

namespace quorex::shell {

// Decides, from the lanes' count of tasks posted and whether any is waiting or running at each
// tick, when the core has gone quiet after work: once per burst, after `quiet_ticks` idle ticks.
class QuietAfterWork {
 public:
  explicit QuietAfterWork(int quiet_ticks) : quiet_ticks_(quiet_ticks) {}

  // True on the tick where the freed memory should go back.
  bool tick(std::uint64_t tasks_posted, bool busy);

 private:
  const int quiet_ticks_;
  std::uint64_t last_seen_ = 0;
  int quiet_ = 0;
  bool worked_ = false;
};

// Every `period`, checks the lanes; when they have been quiet for `quiet_ticks` periods after
// work, the heap's free memory goes back to the system (on the pool, off the io threads).
void release_memory_when_quiet(boost::asio::io_context& io, boost::asio::thread_pool& pool,
                               const WorkLanes& lanes, std::chrono::milliseconds period, int quiet_ticks);

}  // namespace quorex::shell
