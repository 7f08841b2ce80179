#include "shell/work_lanes.h"

#include <algorithm>
#include <utility>

#include <boost/asio/post.hpp>

namespace quorex::shell {

WorkLanes::WorkLanes(boost::asio::thread_pool& pool, std::size_t bulk_workers)
    : pool_(pool), bulk_workers_(std::max<std::size_t>(bulk_workers, 1)) {}

void WorkLanes::post(Lane lane, std::function<void()> task) {
  {
    std::scoped_lock lock(mutex_);
    (lane == Lane::Person ? person_ : bulk_).push_back(std::move(task));
    ++posted_;
  }
  boost::asio::post(pool_, [this] { take_turn(); });
}

std::size_t WorkLanes::bulk_running() const {
  std::scoped_lock lock(mutex_);
  return bulk_running_;
}

std::size_t WorkLanes::waiting() const {
  std::scoped_lock lock(mutex_);
  return person_.size() + bulk_.size();
}

std::uint64_t WorkLanes::posted() const {
  std::scoped_lock lock(mutex_);
  return posted_;
}

bool WorkLanes::busy() const {
  std::scoped_lock lock(mutex_);
  return !person_.empty() || !bulk_.empty() || bulk_running_ > 0 || person_running_ > 0;
}

// Every task posted one turn, and a turn ends without a task only when no person's task waits
// and the bulk limit is reached; the bulk task that ends then posts the turn the waiting one needs.
void WorkLanes::take_turn() {
  std::function<void()> task;
  bool bulk = false;
  {
    std::scoped_lock lock(mutex_);
    if (!person_.empty()) {
      task = std::move(person_.front());
      person_.pop_front();
      ++person_running_;
    } else if (!bulk_.empty() && bulk_running_ < bulk_workers_) {
      task = std::move(bulk_.front());
      bulk_.pop_front();
      bulk = true;
      ++bulk_running_;
    } else {
      return;
    }
  }
  struct EndOfTask {
    WorkLanes& lanes;
    bool bulk;
    ~EndOfTask() {
      bool more = false;
      {
        std::scoped_lock lock(lanes.mutex_);
        if (!bulk) {
          --lanes.person_running_;
          return;
        }
        --lanes.bulk_running_;
        more = !lanes.bulk_.empty();
      }
      if (more) boost::asio::post(lanes.pool_, [&lanes = lanes] { lanes.take_turn(); });
    }
  } end{*this, bulk};
  task();
}

}  // namespace quorex::shell
