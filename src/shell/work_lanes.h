#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/thread_pool.hpp>

namespace quorex::shell {

// Which of the two queues in front of the blocking pool a task waits in.
enum class Lane {
  Person,  // what someone is waiting to see: the folder shown, a stat, a rename, a value set
  Bulk,    // thumbnails, big and recursive listings, searches, previews
};

// Two queues in front of one thread pool: a waiting person's task is taken before any bulk task,
// and bulk tasks run on at most `bulk_workers` threads at once, so the pool's other threads stay
// free for the next click. Each task posts one cheap turn to the pool; the turn runs whichever
// task is due when it comes up, so the pool's own FIFO order no longer decides.
class WorkLanes {
 public:
  WorkLanes(boost::asio::thread_pool& pool, std::size_t bulk_workers);

  void post(Lane lane, std::function<void()> task);

  // Bulk tasks running now and tasks waiting in either lane.
  std::size_t bulk_running() const;
  std::size_t waiting() const;
  // Tasks posted so far, and whether any is waiting or running: what the idle check reads.
  std::uint64_t posted() const;
  bool busy() const;

 private:
  void take_turn();

  boost::asio::thread_pool& pool_;
  const std::size_t bulk_workers_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> person_;
  std::deque<std::function<void()>> bulk_;
  std::size_t bulk_running_ = 0;
  std::size_t person_running_ = 0;
  std::uint64_t posted_ = 0;
};

}  // namespace quorex::shell
