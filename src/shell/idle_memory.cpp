/*
 * Polls the work lanes on a timer and gives free heap memory back once a burst of work has died
 * down. release_memory_when_quiet builds the shared state, watch re-arms the timer, and
 * QuietAfterWork picks the tick. The pending handler keeps the state alive, but pool and lanes are
 * held by reference and must outlive it.
 */
#include "shell/idle_memory.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/memory.h"

namespace quorex::shell {

bool QuietAfterWork::tick(std::uint64_t tasks_posted, bool busy) {
  if (tasks_posted != last_seen_ || busy) {
    last_seen_ = tasks_posted;
    worked_ = true;
    quiet_ = 0;
    return false;
  }
  // With quiet_ticks_ at 3, the first two idle ticks after work return false and the third returns
  // true; later ones stay false until new work sets worked_ again.
  if (!worked_ || ++quiet_ < quiet_ticks_) return false;
  worked_ = false;
  return true;
}

namespace {

struct QuietWatch {
  boost::asio::steady_timer timer;
  boost::asio::thread_pool& pool;
  const WorkLanes& lanes;
  std::chrono::milliseconds period;
  QuietAfterWork quiet;
};

void watch(const std::shared_ptr<QuietWatch>& state) {
  state->timer.expires_after(state->period);
  state->timer.async_wait([state](const boost::system::error_code& error) {
    // A cancelled wait ends the loop here, since nothing re-arms the timer.
    if (error) return;
    if (state->quiet.tick(state->lanes.posted(), state->lanes.busy())) {
      boost::asio::post(state->pool, [] { platform::release_free_heap(); });
    }
    watch(state);
  });
}

}  // namespace

void release_memory_when_quiet(boost::asio::io_context& io, boost::asio::thread_pool& pool,
                               const WorkLanes& lanes, std::chrono::milliseconds period, int quiet_ticks) {
  watch(std::make_shared<QuietWatch>(
      QuietWatch{boost::asio::steady_timer(io), pool, lanes, period, QuietAfterWork(quiet_ticks)}));
}

}  // namespace quorex::shell
