// Calls within a time limit: answers, calls given up on, the idle threads,
// series, waiters, and that an object's threads end with it, also over many
// cycles of calls that stop answering. Works that "hang" wait at a gate the
// test opens; no result depends on a sleep.

#include "foundation/bounded_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/cpu.h"

namespace {

using Clock = std::chrono::steady_clock;

// Held closed until opened; shared by a work and the test.
class CGate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waiting = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  // Waits (10 s at most) until a work waits at the gate.
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_waiting; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
  bool m_waiting = false;
};

// True once test() gives true, within 10 s.
template <typename F>
bool Eventually(F test) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
  while (!test()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs body beside the test; false when it had not returned 10 s later (it
// is still waited for, so that nothing outlives the test).
template <typename F>
bool ReturnsInTime(F body) {
  std::atomic<bool> done{false};
  std::thread side([&] {
    body();
    done = true;
  });
  const bool inTime = Eventually([&] { return done.load(); });
  side.join();
  return inTime;
}

// The system may count a thread for a moment after it was joined (Linux
// lists it until its exit is complete), so the process's threads are
// counted once they hold still, and a count that is to come is waited for.
uint32_t SettledProcessThreads() {
  uint32_t count = JyxCountProcessThreads();
  const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
  Clock::time_point since = Clock::now();
  while (Clock::now() - since < std::chrono::milliseconds(100) && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint32_t now = JyxCountProcessThreads();
    if (now != count) {
      count = now;
      since = Clock::now();
    }
  }
  return count;
}
bool ProcessThreadsBecome(uint32_t count) {
  return Eventually([count] { return JyxCountProcessThreads() == count; });
}

// The hook's calls, per thread.
struct SHookLog {
  std::mutex mutex;
  std::vector<std::thread::id> entered;
  std::vector<std::thread::id> left;
  void Note(bool enter) {
    std::lock_guard<std::mutex> lock(mutex);
    (enter ? entered : left).push_back(std::this_thread::get_id());
  }
};

TEST(BoundedCallsTest, AnswersAsTheWorkReportsOnAThreadOfItsOwnThatIsKeptForTheNext) {
  auto hooks = std::make_shared<SHookLog>();
  std::vector<std::thread::id> ran;
  {
    CBoundedCalls calls;
    calls.SetThreadHook([hooks](bool enter) { hooks->Note(enter); });
    for (const bool result : {true, false, true}) {
      const ECallAnswer answer = calls.Run(
          [&ran, result](const CallGivenUpTest&) {
            ran.push_back(std::this_thread::get_id());
            return result;
          },
          10000);
      EXPECT_EQ(answer, result ? ECallAnswer::Done : ECallAnswer::Failed);
    }
    EXPECT_EQ(calls.Run(nullptr, 10000), ECallAnswer::Failed);
    EXPECT_EQ(calls.ThreadCount(), 1u);
    EXPECT_FALSE(calls.HasCallsGivenUp());
  }
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_NE(ran[0], std::this_thread::get_id());
  EXPECT_EQ(ran[1], ran[0]);
  EXPECT_EQ(ran[2], ran[0]);
  // Entered before the first call and left at the end, on that thread.
  EXPECT_EQ(hooks->entered, std::vector<std::thread::id>{ran[0]});
  EXPECT_EQ(hooks->left, std::vector<std::thread::id>{ran[0]});
}

// A work that does not return in time is given up on and told so; until it
// returns every further call answers at once without running; then calls
// reach a thread again.
TEST(BoundedCallsTest, AWorkThatDoesNotAnswerIsGivenUpAndNothingQueuesBehindIt) {
  CBoundedCalls calls;
  auto gate = std::make_shared<CGate>();
  auto toldGivenUp = std::make_shared<std::atomic<bool>>(false);
  const ECallAnswer hung = calls.Run(
      [gate, toldGivenUp](const CallGivenUpTest& givenUp) {
        gate->Wait();
        *toldGivenUp = givenUp();
        return true;
      },
      20);
  EXPECT_EQ(hung, ECallAnswer::NoAnswer);
  EXPECT_TRUE(calls.HasCallsGivenUp());
  auto later = std::make_shared<std::atomic<int>>(0);
  const auto count = [later](const CallGivenUpTest&) { return ++*later > 0; };
  EXPECT_EQ(calls.Run(count, 10000), ECallAnswer::NoAnswer);
  ECallAnswer seriesAnswer = ECallAnswer::Done;
  EXPECT_EQ(calls.OpenSeries(count, nullptr, 10000, nullptr, &seriesAnswer), nullptr);
  EXPECT_EQ(seriesAnswer, ECallAnswer::NoAnswer);
  EXPECT_EQ(*later, 0);
  EXPECT_EQ(calls.ThreadCount(), 1u);

  gate->Open();
  ASSERT_TRUE(Eventually([&] { return !calls.HasCallsGivenUp(); }));
  EXPECT_TRUE(*toldGivenUp);
  EXPECT_EQ(calls.Run(count, 10000), ECallAnswer::Done);
  EXPECT_EQ(*later, 1);
}

// The object's end: idle threads end at once (not after their idle time), a
// call given up on that returns within the end limit is joined, and the
// process has the threads it had before.
TEST(BoundedCallsTest, DestroyingEndsIdleThreadsAtOnceAndJoinsCallsThatReturnInTime) {
  const uint32_t before = SettledProcessThreads();
  auto hooks = std::make_shared<SHookLog>();
  auto calls = std::make_unique<CBoundedCalls>();
  calls->SetThreadHook([hooks](bool enter) { hooks->Note(enter); });
  calls->SetEndLimit(10000);
  auto gate = std::make_shared<CGate>();
  // Two threads at once, then one of them in a call given up on and the
  // other idle.
  auto first = std::make_shared<CGate>(), second = std::make_shared<CGate>();
  std::thread a([&] { calls->Run([first](const CallGivenUpTest&) { return first->Wait(), true; }, 10000); });
  std::thread b(
      [&] { calls->Run([second](const CallGivenUpTest&) { return second->Wait(), true; }, 10000); });
  ASSERT_TRUE(first->WaitHeld() && second->WaitHeld());
  first->Open();
  second->Open();
  a.join();
  b.join();
  EXPECT_EQ(calls->Run([gate](const CallGivenUpTest&) { return gate->Wait(), true; }, 20),
            ECallAnswer::NoAnswer);
  EXPECT_EQ(calls->ThreadCount(), 2u);
  EXPECT_TRUE(ProcessThreadsBecome(before + 2)) << JyxCountProcessThreads();
  std::thread release([gate] {
    gate->WaitHeld();
    gate->Open();
  });
  EXPECT_TRUE(ReturnsInTime([&] { calls.reset(); })) << "the destructor waited for the idle threads";
  release.join();
  EXPECT_EQ(CBoundedCalls::LingeringThreadCount(), 0u);
  EXPECT_TRUE(ProcessThreadsBecome(before)) << JyxCountProcessThreads();
  std::lock_guard<std::mutex> lock(hooks->mutex);
  EXPECT_EQ(hooks->entered.size(), 2u);
  EXPECT_EQ(hooks->left.size(), 2u);
}

// A call that still hangs past the end limit: the destructor returns, and
// the thread is joined once the call returns.
TEST(BoundedCallsTest, ACallStillHangingAtTheEndIsJoinedOnceItReturns) {
  const uint32_t before = SettledProcessThreads();
  auto gate = std::make_shared<CGate>();
  {
    CBoundedCalls calls;
    calls.SetEndLimit(20);
    EXPECT_EQ(calls.Run([gate](const CallGivenUpTest&) { return gate->Wait(), true; }, 20),
              ECallAnswer::NoAnswer);
  }
  EXPECT_EQ(CBoundedCalls::LingeringThreadCount(), 1u);
  EXPECT_TRUE(ProcessThreadsBecome(before + 1)) << JyxCountProcessThreads();
  gate->Open();
  EXPECT_TRUE(Eventually([] { return CBoundedCalls::LingeringThreadCount() == 0; }));
  EXPECT_TRUE(ProcessThreadsBecome(before)) << JyxCountProcessThreads();
}

// Waits on the calling thread through its waiter, which may also end the
// wait early (a Cancel): the call is then given up on.
class CTestWaiter : public IBoundedCallWaiter {
 public:
  bool cancel = false;
  std::vector<uint32_t> limits;
  bool WaitsOnThisThread() override { return true; }
  bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) override {
    limits.push_back(limitMs);
    if (cancel) return false;
    return Eventually(ended);
  }
};

TEST(BoundedCallsTest, AWaiterOnTheCallingThreadWaitsAndMayEndTheWaitEarly) {
  CBoundedCalls calls;
  CTestWaiter waiter;
  EXPECT_EQ(calls.Run([](const CallGivenUpTest&) { return true; }, 1234, &waiter), ECallAnswer::Done);
  EXPECT_EQ(waiter.limits, std::vector<uint32_t>{1234});

  waiter.cancel = true;
  auto gate = std::make_shared<CGate>();
  auto toldGivenUp = std::make_shared<std::atomic<bool>>(false);
  EXPECT_EQ(calls.Run(
                [gate, toldGivenUp](const CallGivenUpTest& givenUp) {
                  gate->Wait();
                  *toldGivenUp = givenUp();
                  return true;
                },
                10000, &waiter),
            ECallAnswer::NoAnswer);
  EXPECT_TRUE(calls.HasCallsGivenUp());
  gate->Open();
  ASSERT_TRUE(Eventually([&] { return !calls.HasCallsGivenUp(); }));
  EXPECT_TRUE(*toldGivenUp);
}

bool AlwaysStopping(void*) {
  return true;
}

TEST(BoundedCallsTest, AThreadAskedToStopWaitsOnlyALittleHoweverLongTheLimit) {
  CBoundedCalls calls;
  auto gate = std::make_shared<CGate>();
  ECallAnswer answer = ECallAnswer::Done;
  EXPECT_TRUE(ReturnsInTime([&] {
    const CBoundedCallStopScope stop(AlwaysStopping, nullptr);
    EXPECT_TRUE(CBoundedCallStopScope::IsStopRequested());
    answer = calls.Run([gate](const CallGivenUpTest&) { return gate->Wait(), true; }, 600000);
  }));
  EXPECT_EQ(answer, ECallAnswer::NoAnswer);
  EXPECT_FALSE(CBoundedCallStopScope::IsStopRequested());
  gate->Open();
}

// What the works of a series did, and on which thread.
struct SSeriesLog {
  std::mutex mutex;
  std::string order;
  std::vector<std::thread::id> threads;
  void Note(const char* what) {
    std::lock_guard<std::mutex> lock(mutex);
    order += std::string(what) + " ";
    threads.push_back(std::this_thread::get_id());
  }
  std::string Order() {
    std::lock_guard<std::mutex> lock(mutex);
    return order;
  }
};

// A series: open, steps and close on one thread, in order.
TEST(BoundedCallsTest, ASeriesRunsOnOneThreadAndClosesThere) {
  CBoundedCalls calls;
  auto log = std::make_shared<SSeriesLog>();
  ECallAnswer answer = ECallAnswer::Failed;
  std::unique_ptr<CBoundedSeries> series =
      calls.OpenSeries([log](const CallGivenUpTest&) { return log->Note("open"), true; },
                       [log] { log->Note("close"); }, 10000, nullptr, &answer);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(answer, ECallAnswer::Done);
  EXPECT_EQ(series->Call([log] { return log->Note("step"), true; }), ECallAnswer::Done);
  EXPECT_EQ(series->Call([log] { return log->Note("step"), false; }), ECallAnswer::Failed);
  series.reset();
  EXPECT_EQ(log->Order(), "open step step close ");
  for (const std::thread::id thread : log->threads) EXPECT_EQ(thread, log->threads.front());
  EXPECT_NE(log->threads.front(), std::this_thread::get_id());

  // An opening that fails gives no series, and still closes on its thread,
  // the same one.
  EXPECT_EQ(calls.OpenSeries([log](const CallGivenUpTest&) { return log->Note("open"), false; },
                             [log] { log->Note("close"); }, 10000, nullptr, &answer),
            nullptr);
  EXPECT_EQ(answer, ECallAnswer::Failed);
  ASSERT_TRUE(Eventually([&] { return log->Order() == "open step step close open close "; }));
  EXPECT_EQ(calls.ThreadCount(), 1u);
}

// A step that does not answer gives the series up: later steps answer at
// once without running, and the series closes once the step returns. The
// series' one limit also covers its opening, which starts a thread and is
// to answer, so it is a long one; the step that hangs is given up after
// the short grace of a thread asked to stop.
TEST(BoundedCallsTest, ASeriesGivenUpOnClosesWhenItsStepReturns) {
  CBoundedCalls calls;
  auto gate = std::make_shared<CGate>();
  auto steps = std::make_shared<std::atomic<int>>(0);
  auto closed = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<CBoundedSeries> series =
      calls.OpenSeries([](const CallGivenUpTest&) { return true; }, [closed] { *closed = true; }, 10000);
  ASSERT_NE(series, nullptr);
  {
    const CBoundedCallStopScope stop(AlwaysStopping, nullptr);
    EXPECT_EQ(series->Call([gate] { return gate->Wait(), true; }), ECallAnswer::NoAnswer);
  }
  EXPECT_TRUE(series->WasGivenUp());
  EXPECT_EQ(series->Call([steps] { return ++*steps > 0; }), ECallAnswer::NoAnswer);
  EXPECT_TRUE(calls.HasCallsGivenUp());
  series.reset();
  EXPECT_FALSE(*closed);
  gate->Open();
  ASSERT_TRUE(Eventually([&] { return !calls.HasCallsGivenUp(); }));
  EXPECT_TRUE(*closed);
  EXPECT_EQ(*steps, 0);
}

// A series still open when its object ends is closed with it.
TEST(BoundedCallsTest, ASeriesStillOpenWhenItsObjectEndsIsClosed) {
  auto closed = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<CBoundedSeries> series;
  {
    CBoundedCalls calls;
    series =
        calls.OpenSeries([](const CallGivenUpTest&) { return true; }, [closed] { *closed = true; }, 10000);
    ASSERT_NE(series, nullptr);
  }
  EXPECT_TRUE(*closed);
  EXPECT_EQ(series->Call([] { return true; }), ECallAnswer::NoAnswer);
}

// On the calling thread: the same answers and order, no thread made.
TEST(BoundedCallsTest, OnTheCallingThreadCallsRunInPlaceWithTheSameAnswers) {
  CBoundedCalls calls;
  calls.SetRunOnCallingThread(true);
  auto log = std::make_shared<SSeriesLog>();
  EXPECT_EQ(calls.Run([log](const CallGivenUpTest& givenUp) { return log->Note("run"), !givenUp(); }, 0),
            ECallAnswer::Done);
  EXPECT_EQ(calls.Run([](const CallGivenUpTest&) { return false; }, 0), ECallAnswer::Failed);
  std::unique_ptr<CBoundedSeries> series = calls.OpenSeries(
      [log](const CallGivenUpTest&) { return log->Note("open"), true; }, [log] { log->Note("close"); }, 0);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->Call([log] { return log->Note("step"), false; }), ECallAnswer::Failed);
  EXPECT_EQ(log->Order(), "run open step ");
  series.reset();
  ECallAnswer answer = ECallAnswer::Done;
  EXPECT_EQ(calls.OpenSeries([log](const CallGivenUpTest&) { return log->Note("open"), false; },
                             [log] { log->Note("close"); }, 0, nullptr, &answer),
            nullptr);
  EXPECT_EQ(answer, ECallAnswer::Failed);
  EXPECT_EQ(log->Order(), "run open step close open close ");
  for (const std::thread::id thread : log->threads) EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(calls.ThreadCount(), 0u);
  EXPECT_FALSE(calls.HasCallsGivenUp());
}

// Many objects, each with calls, idle threads and a call given up on that
// is released before the object ends: the process keeps no thread of them.
TEST(BoundedCallsTest, ManyCyclesOfCallsThatStopAnsweringLeaveNoThread) {
  const uint32_t before = SettledProcessThreads();
  for (int cycle = 0; cycle < 100; ++cycle) {
    CBoundedCalls calls;
    calls.SetEndLimit(10000);
    ASSERT_EQ(calls.Run([](const CallGivenUpTest&) { return true; }, 10000), ECallAnswer::Done);
    auto gate = std::make_shared<CGate>();
    ASSERT_EQ(calls.Run([gate](const CallGivenUpTest&) { return gate->Wait(), true; }, 1),
              ECallAnswer::NoAnswer);
    gate->Open();
  }
  EXPECT_EQ(CBoundedCalls::LingeringThreadCount(), 0u);
  EXPECT_TRUE(ProcessThreadsBecome(before)) << JyxCountProcessThreads();
}

}  // namespace
