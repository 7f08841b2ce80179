/*
 * Checks how WorkLanes runs Lane::Person and Lane::Bulk tasks on a shared boost thread pool. One
 * test blocks a one-thread pool so that the order of queued tasks shows, another holds bulk tasks
 * at a Gate to see how many run at once, and the last posts from several threads and counts the
 * runs of each task. Tasks capture the tests' locals by reference, so those locals must outlive
 * the tasks.
 */
#include "shell/work_lanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

namespace quorex::shell {
namespace {

using namespace std::chrono_literals;

// Holds the tasks that wait on it until it is opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      // Set under the mutex, so that a waiter cannot find open_ false, miss the change and then
      // sleep through the notification.
      std::scoped_lock lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Waits for `done` to hold, up to a few seconds: a lost task shows as a failure, not a hang.
template <class Done>
bool eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkLanes, APersonsTaskGoesBeforeTheBulkTasksAlreadyWaiting) {
  boost::asio::thread_pool pool(1);
  WorkLanes lanes(pool, 1);
  Gate gate;
  std::promise<void> held;
  // Occupies the pool's only thread, so that no lane task can start before all five are queued.
  boost::asio::post(pool, [&] {
    held.set_value();
    gate.wait();
  });
  held.get_future().wait();

  std::mutex mutex;
  std::vector<std::string> order;
  auto record = [&](std::string name) {
    return [&, name] {
      std::scoped_lock lock(mutex);
      order.push_back(name);
    };
  };
  lanes.post(Lane::Bulk, record("thumbnail 1"));
  lanes.post(Lane::Bulk, record("thumbnail 2"));
  lanes.post(Lane::Person, record("listing"));
  lanes.post(Lane::Bulk, record("thumbnail 3"));
  lanes.post(Lane::Person, record("stat"));
  gate.open();
  pool.join();
  EXPECT_EQ(order, (std::vector<std::string>{"listing", "stat", "thumbnail 1", "thumbnail 2", "thumbnail 3"}));
}

TEST(WorkLanes, BulkWorkKeepsToItsShareAndAClickRunsBesideIt) {
  boost::asio::thread_pool pool(3);
  WorkLanes lanes(pool, 2);
  Gate gate;
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 6; ++i) {
    lanes.post(Lane::Bulk, [&] {
      int now = ++running;
      // Raises `most` to `now`. A failed exchange reloads `seen`, so with `now` at 2 the loop ends
      // once 2 is stored here or another task has stored 2 or more.
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      gate.wait();
      --running;
      ++finished;
    });
  }
  ASSERT_TRUE(eventually([&] { return lanes.bulk_running() == 2; }));

  std::promise<void> clicked;
  lanes.post(Lane::Person, [&] { clicked.set_value(); });
  EXPECT_EQ(clicked.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(lanes.bulk_running(), 2u);
  // Six posted, less the two held at the gate.
  EXPECT_EQ(lanes.waiting(), 4u);

  gate.open();
  EXPECT_TRUE(eventually([&] { return finished == 6; }));
  EXPECT_EQ(most, 2);
  pool.join();
}

TEST(WorkLanes, EveryTaskRunsOnceWhenManyThreadsPostBothLanes) {
  boost::asio::thread_pool pool(4);
  WorkLanes lanes(pool, 1);
  constexpr int kPosters = 4;
  constexpr int kEach = 2000;
  std::vector<std::atomic<int>> runs(kPosters * kEach);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // Each poster has its own range of ids: poster 1 at i = 5 gets 2005. A count other than 1
        // is then a lost or repeated task.
        const int id = p * kEach + i;
        lanes.post(i % 3 == 0 ? Lane::Person : Lane::Bulk, [&runs, id] { ++runs[id]; });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  EXPECT_TRUE(eventually([&] { return lanes.waiting() == 0 && lanes.bulk_running() == 0; }));
  pool.join();
  int wrong = 0;
  for (const auto& count : runs) wrong += count != 1;
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quorex::shell
