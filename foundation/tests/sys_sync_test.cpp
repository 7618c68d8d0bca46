// The re-entrant lock and the manual-reset event. Threads meet through
// events, never through sleeps, so no result depends on timing.

#include "foundation/sys/sync.h"

#include "foundation/sys/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The holder nests three levels: Lock, TryLock, then the guard. The guard gives its level back at
// the end of its block, and the two Unlock calls give back the others.
TEST(SysLockTest, TheHolderMayTakeItAgain) {
  CJyxLock lock;
  lock.Lock();
  EXPECT_TRUE(lock.TryLock());
  {
    CJyxLockGuard guard(lock);
  }
  lock.Unlock();
  lock.Unlock();
}

TEST(SysLockTest, OtherThreadsWaitUntilTheLastRelease) {
  CJyxLock lock;
  lock.Lock();
  lock.Lock();
  // Starts as true, the opposite of what is expected, so a result that was never written would
  // fail the test.
  bool freeAfterOne = true;
  // The try has to come from another thread, because the holder itself would succeed. The join
  // makes the result visible before it is read, and a successful try is released on the thread
  // that made it.
  std::thread([&] {
    freeAfterOne = lock.TryLock();
    if (freeAfterOne) lock.Unlock();
  }).join();
  EXPECT_FALSE(freeAfterOne);
  lock.Unlock();
  std::thread([&] {
    freeAfterOne = lock.TryLock();
    if (freeAfterOne) lock.Unlock();
  }).join();
  EXPECT_FALSE(freeAfterOne);  // still held once
  lock.Unlock();
  bool freeAtLast = false;
  std::thread([&] {
    freeAtLast = lock.TryLock();
    if (freeAtLast) lock.Unlock();
  }).join();
  EXPECT_TRUE(freeAtLast);
}

// The counter is a plain long, so only the lock keeps additions from being lost: 4 threads times
// 20000 rounds give 80000. The inner guard is destroyed first and must leave the lock held for the
// outer one.
TEST(SysLockTest, GuardedCountersAddUp) {
  CJyxLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CJyxLockGuard outer(lock);
        CJyxLockGuard inner(lock);
        counter = counter + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(SysEventTest, StaysSetUntilReset) {
  CJyxEvent event;
  ASSERT_TRUE(event.IsValid());
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0));
  // Returns at once because the event is set; if a wait had reset it, this call would never end.
  EXPECT_TRUE(event.Wait(kJyxWaitForever));
  EXPECT_TRUE(event.IsSet());  // waiting does not reset it
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(1));
}

TEST(SysEventTest, CanStartSet) {
  CJyxEvent event(true);
  EXPECT_TRUE(event.IsSet());
}

TEST(SysEventTest, SetReleasesEveryWaiter) {
  CJyxEvent go;
  CJyxEvent ready[3];
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (auto& r : ready) {
    threads.emplace_back([&] {
      r.Set();
      if (go.Wait(kJyxWaitForever)) ++released;
    });
  }
  // Every thread has started by now, though some may not have reached go.Wait yet. That does no
  // harm: the event stays set, so a late thread passes straight through.
  for (auto& r : ready) ASSERT_TRUE(r.Wait(kJyxWaitForever));
  EXPECT_EQ(released.load(), 0);
  go.Set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(released.load(), 3);
}

TEST(SysEventTest, AWaitWithALimitEndsWhenSetFromAnotherThread) {
  CJyxEvent event;
  bool result = false;
  // Set may come before or after the wait begins, and both orders must give true. The large limit
  // only bounds the wait.
  std::thread waiter([&] { result = event.Wait(600000); });
  event.Set();
  waiter.join();
  EXPECT_TRUE(result);
}

TEST(SysCpuTest, UsableProcessorsAreAtLeastOneAndAtMostTheMachines) {
  const uint32_t usable = JyxGetUsableProcessorCount();
  EXPECT_GE(usable, 1u);
  const unsigned machine = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the number is unknown, and then there is no upper bound to
  // compare with.
  if (machine != 0) {
    EXPECT_LE(usable, machine);
  }
}

}  // namespace
