#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/fifo_mutex.h"

namespace quorex {
namespace {

// A holder that lets go and locks again at once comes after the thread already waiting, as a
// reader comes in between a reconcile's batches.
TEST(FifoMutex, AHolderLockingAgainQueuesBehindAThreadAlreadyWaiting) {
  FifoMutex mutex;
  std::vector<std::string> order;
  mutex.lock();
  std::thread waiting([&] {
    std::scoped_lock held(mutex);
    order.push_back("waiting");
  });
  while (mutex.lockers() < 2) std::this_thread::yield();
  for (int batch = 0; batch < 3; ++batch) {
    mutex.unlock();
    mutex.lock();
    order.push_back("holder");
  }
  mutex.unlock();
  waiting.join();
  EXPECT_EQ(order, (std::vector<std::string>{"waiting", "holder", "holder", "holder"}));
}

TEST(FifoMutex, TryLockTakesItOnlyWhenNobodyHoldsOrWaits) {
  FifoMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock());
  std::thread waiting([&] { std::scoped_lock held(mutex); });
  while (mutex.lockers() < 2) std::this_thread::yield();
  mutex.unlock();
  waiting.join();
  EXPECT_EQ(mutex.lockers(), 0u);
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace quorex
