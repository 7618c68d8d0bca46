// Calls within a time limit on worker threads that their object owns.

#include "foundation/bounded_calls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How often a thread that waits for a call asks whether it is to stop.
constexpr uint32_t kStopPollMs = 50;

// The calling thread's test of whether it is to stop (CBoundedCallStopScope).
thread_local bool (*t_stopping)(void*) = nullptr;
thread_local void* t_stoppingContext = nullptr;

}  // namespace

// One worker thread. ended is set last, once only the thread's return is
// left: joining it then does not wait.
struct SBoundedWorker {
  std::thread thread;
  std::shared_ptr<SBoundedJob> next;  // handed while idle, not yet taken
  std::atomic<bool> ended{false};
};

// A call or a series, shared by its caller and its thread; guarded by the
// core's mutex.
struct SBoundedJob {
  BoundedWork open;
  std::function<void()> close;
  bool series = false;
  bool opened = false;  // open has returned
  bool openOk = false;
  std::function<bool()> step;  // handed, not yet taken
  bool stepOk = false;
  uint64_t stepsDone = 0;
  bool closing = false;  // the caller is done with the series
  bool givenUp = false;
  bool ended = false;     // close has run: the job holds its thread no more
  bool onCaller = false;  // run on the calling thread (SetRunOnCallingThread)
};

// What an object shares with its threads, which may outlive it. One mutex
// and one condition for every change: the threads and calls are few.
struct SBoundedCallsCore {
  mutable std::mutex mutex;
  std::condition_variable changed;
  BoundedThreadHook hook;
  size_t idleMax = kBoundedIdleThreads;
  uint32_t idleMs = kBoundedThreadIdleMs;
  uint32_t endLimitMs = kBoundedCallsEndLimitMs;
  bool ending = false;                                   // the object is being destroyed
  bool onCaller = false;                                 // SetRunOnCallingThread
  int givenUp = 0;                                       // jobs given up on whose threads are still in them
  std::vector<std::shared_ptr<SBoundedWorker>> workers;  // not yet joined
  std::vector<std::shared_ptr<SBoundedWorker>> idle;
};

namespace {

// The threads of destroyed objects that were still in a call: never
// destroyed, so that none is destroyed unjoined at the process's end.
struct SLingering {
  std::mutex mutex;
  std::vector<std::shared_ptr<SBoundedWorker>> workers;
};

SLingering& Lingering() {
  static SLingering* lingering = new SLingering();
  return *lingering;
}

// Takes out of workers those that have ended, to be joined.
std::vector<std::shared_ptr<SBoundedWorker>> TakeEnded(
    std::vector<std::shared_ptr<SBoundedWorker>>& workers) {
  std::vector<std::shared_ptr<SBoundedWorker>> ended;
  auto kept = std::partition(workers.begin(), workers.end(),
                             [](const std::shared_ptr<SBoundedWorker>& worker) { return !worker->ended; });
  ended.assign(std::make_move_iterator(kept), std::make_move_iterator(workers.end()));
  workers.erase(kept, workers.end());
  return ended;
}

void JoinAll(std::vector<std::shared_ptr<SBoundedWorker>>& workers) {
  for (const std::shared_ptr<SBoundedWorker>& worker : workers) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

size_t ReapLingering() {
  SLingering& lingering = Lingering();
  std::vector<std::shared_ptr<SBoundedWorker>> ended;
  size_t left = 0;
  {
    std::lock_guard<std::mutex> lock(lingering.mutex);
    ended = TakeEnded(lingering.workers);
    left = lingering.workers.size();
  }
  JoinAll(ended);
  return left;
}

// Counts job among the calls given up on, once; the core's lock is held. A
// job that has ended already holds no thread.
void GiveUp(SBoundedCallsCore& core, SBoundedJob& job) {
  if (job.givenUp) return;
  job.givenUp = true;
  if (!job.ended) ++core.givenUp;
  // A series' thread waiting for its next step ends it.
  core.changed.notify_all();
}

// Waits until done() (asked under the core's lock) or the limit has passed
// (kBoundedCallStopGraceMs after the calling thread is asked to stop),
// through waiter when it waits on this thread. True when done() came;
// otherwise job is given up on.
bool WaitForJob(SBoundedCallsCore& core, SBoundedJob& job, const std::function<bool()>& done,
                uint32_t limitMs, IBoundedCallWaiter* waiter) {
  using Clock = std::chrono::steady_clock;
  if (waiter && waiter->WaitsOnThisThread()) {
    waiter->WaitFor(
        [&] {
          std::lock_guard<std::mutex> lock(core.mutex);
          return done();
        },
        limitMs);
  } else {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    bool stopSeen = false;
    std::unique_lock<std::mutex> lock(core.mutex);
    while (!done()) {
      const Clock::time_point now = Clock::now();
      if (!stopSeen && CBoundedCallStopScope::IsStopRequested()) {
        stopSeen = true;
        deadline = std::min(deadline, now + std::chrono::milliseconds(kBoundedCallStopGraceMs));
      }
      if (now >= deadline) break;
      core.changed.wait_for(
          lock, std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(kStopPollMs)));
    }
  }
  std::lock_guard<std::mutex> lock(core.mutex);
  if (done()) return true;
  GiveUp(core, job);
  return false;
}

// Puts the thread on the idle list, unless the object ends or enough wait
// already; the core's lock is held. True when it was put there.
bool Enlist(SBoundedCallsCore& core, const std::shared_ptr<SBoundedWorker>& self) {
  if (core.ending || core.idle.size() >= core.idleMax) return false;
  core.idle.push_back(self);
  return true;
}

// One job on its thread: open, the series' steps, close; what they were
// given is destroyed here, on the thread. The thread is idle again (true
// when enlisted) as the job ends, so that a call that follows at once finds
// it.
bool RunJob(const std::shared_ptr<SBoundedCallsCore>& core, const std::shared_ptr<SBoundedWorker>& self,
            const std::shared_ptr<SBoundedJob>& job) {
  std::unique_lock<std::mutex> lock(core->mutex);
  BoundedWork open = std::move(job->open);
  std::function<void()> close = std::move(job->close);
  lock.unlock();
  const CallGivenUpTest givenUp = [core, job] {
    std::lock_guard<std::mutex> guard(core->mutex);
    return job->givenUp;
  };
  const bool ok = open && open(givenUp);
  open = nullptr;
  lock.lock();
  job->opened = true;
  job->openOk = ok;
  core->changed.notify_all();
  while (job->series && ok) {
    core->changed.wait(lock, [&] { return job->step || job->closing || job->givenUp || core->ending; });
    // A step handed over is run even while the object ends: its caller
    // waits for it.
    if (!job->step) break;
    std::function<bool()> step = std::move(job->step);
    job->step = nullptr;
    lock.unlock();
    const bool stepOk = step();
    step = nullptr;
    lock.lock();
    job->stepOk = stepOk;
    ++job->stepsDone;
    core->changed.notify_all();
  }
  if (close) {
    lock.unlock();
    close();
    close = nullptr;
    lock.lock();
  }
  job->ended = true;
  if (job->givenUp) --core->givenUp;
  core->changed.notify_all();
  return Enlist(*core, self);
}

// Waits, idle, for the next job; null when the thread is to end (the
// object ends, it was not enlisted, or no job came in time).
std::shared_ptr<SBoundedJob> WaitForNextJob(SBoundedCallsCore& core,
                                            const std::shared_ptr<SBoundedWorker>& self, bool enlisted) {
  if (!enlisted) return nullptr;
  std::unique_lock<std::mutex> lock(core.mutex);
  core.changed.wait_for(lock, std::chrono::milliseconds(core.idleMs),
                        [&] { return self->next || core.ending; });
  // Handing a job takes the thread off the idle list under the lock.
  if (!self->next) {
    const auto listed = std::find(core.idle.begin(), core.idle.end(), self);
    if (listed != core.idle.end()) core.idle.erase(listed);
    return nullptr;
  }
  return std::move(self->next);
}

void ServeJobs(std::shared_ptr<SBoundedCallsCore> core, std::shared_ptr<SBoundedWorker> self,
               std::shared_ptr<SBoundedJob> job, BoundedThreadHook hook) {
  if (hook) hook(true);
  while (job) {
    const bool enlisted = RunJob(core, self, job);
    job = WaitForNextJob(*core, self, enlisted);
  }
  if (hook) hook(false);
  hook = nullptr;
  std::lock_guard<std::mutex> lock(core->mutex);
  self->ended = true;
  core->changed.notify_all();
}

}  // namespace

CBoundedCallStopScope::CBoundedCallStopScope(bool (*stopping)(void* context), void* context)
    : m_previous(t_stopping), m_previousContext(t_stoppingContext) {
  t_stopping = stopping;
  t_stoppingContext = context;
}

CBoundedCallStopScope::~CBoundedCallStopScope() {
  t_stopping = m_previous;
  t_stoppingContext = m_previousContext;
}

bool CBoundedCallStopScope::IsStopRequested() {
  return t_stopping && t_stopping(t_stoppingContext);
}

CBoundedCalls::CBoundedCalls() : m_core(std::make_shared<SBoundedCallsCore>()) {}

CBoundedCalls::~CBoundedCalls() {
  std::vector<std::shared_ptr<SBoundedWorker>> workers;
  {
    std::unique_lock<std::mutex> lock(m_core->mutex);
    m_core->ending = true;
    m_core->changed.notify_all();
    m_core->changed.wait_for(lock, std::chrono::milliseconds(m_core->endLimitMs), [this] {
      return std::all_of(m_core->workers.begin(), m_core->workers.end(),
                         [](const std::shared_ptr<SBoundedWorker>& worker) { return worker->ended.load(); });
    });
    workers = std::move(m_core->workers);
    m_core->workers.clear();
  }
  std::vector<std::shared_ptr<SBoundedWorker>> ended = TakeEnded(workers);
  JoinAll(ended);
  if (!workers.empty()) {
    SLingering& lingering = Lingering();
    std::lock_guard<std::mutex> lock(lingering.mutex);
    lingering.workers.insert(lingering.workers.end(), workers.begin(), workers.end());
  }
  ReapLingering();
}

void CBoundedCalls::SetThreadHook(BoundedThreadHook hook) {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  m_core->hook = std::move(hook);
}

void CBoundedCalls::SetIdleThreads(size_t count, uint32_t idleMs) {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  m_core->idleMax = count;
  m_core->idleMs = idleMs;
}

void CBoundedCalls::SetEndLimit(uint32_t ms) {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  m_core->endLimitMs = ms;
}

void CBoundedCalls::SetRunOnCallingThread(bool onCaller) {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  m_core->onCaller = onCaller;
}

bool CBoundedCalls::HasCallsGivenUp() const {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  return m_core->givenUp > 0;
}

size_t CBoundedCalls::ThreadCount() const {
  std::lock_guard<std::mutex> lock(m_core->mutex);
  return size_t(std::count_if(m_core->workers.begin(), m_core->workers.end(),
                              [](const std::shared_ptr<SBoundedWorker>& worker) { return !worker->ended; }));
}

size_t CBoundedCalls::LingeringThreadCount() {
  return ReapLingering();
}

bool CBoundedCalls::StartJob(const std::shared_ptr<SBoundedJob>& job) {
  std::vector<std::shared_ptr<SBoundedWorker>> ended;
  bool started = true;
  {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    if (!m_core->idle.empty()) {
      m_core->idle.back()->next = job;
      m_core->idle.pop_back();
      m_core->changed.notify_all();
      return true;
    }
    // Threads that ended idle: only their return is left to wait for.
    ended = TakeEnded(m_core->workers);
    try {
      auto worker = std::make_shared<SBoundedWorker>();
      worker->thread = std::thread(ServeJobs, m_core, worker, job, m_core->hook);
      m_core->workers.push_back(std::move(worker));
    } catch (...) {
      started = false;
    }
  }
  JoinAll(ended);
  ReapLingering();
  return started;
}

ECallAnswer CBoundedCalls::Run(BoundedWork work, uint32_t limitMs, IBoundedCallWaiter* waiter) {
  if (!work) return ECallAnswer::Failed;
  auto job = std::make_shared<SBoundedJob>();
  job->open = std::move(work);
  return StartAndWait(job, limitMs, waiter);
}

std::unique_ptr<CBoundedSeries> CBoundedCalls::OpenSeries(BoundedWork open, std::function<void()> close,
                                                          uint32_t limitMs, IBoundedCallWaiter* waiter,
                                                          ECallAnswer* answer) {
  ECallAnswer ignored;
  ECallAnswer& told = answer ? *answer : ignored;
  told = ECallAnswer::Failed;
  if (!open) return nullptr;
  auto job = std::make_shared<SBoundedJob>();
  job->open = std::move(open);
  job->close = std::move(close);
  job->series = true;
  told = StartAndWait(job, limitMs, waiter);
  if (told != ECallAnswer::Done) return nullptr;
  return std::make_unique<CBoundedSeries>(m_core, job, limitMs, waiter);
}

ECallAnswer CBoundedCalls::RunOnCaller(SBoundedJob& job) {
  job.onCaller = true;
  BoundedWork open = std::move(job.open);
  job.openOk = open([] { return false; });
  open = nullptr;
  job.opened = true;
  if (job.series && job.openOk) return ECallAnswer::Done;
  if (job.close) job.close();
  job.close = nullptr;
  job.ended = true;
  return job.openOk ? ECallAnswer::Done : ECallAnswer::Failed;
}

ECallAnswer CBoundedCalls::StartAndWait(const std::shared_ptr<SBoundedJob>& job, uint32_t limitMs,
                                        IBoundedCallWaiter* waiter) {
  bool onCaller = false;
  {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // No second thread behind one that waits already.
    if (m_core->givenUp > 0) return ECallAnswer::NoAnswer;
    onCaller = m_core->onCaller;
  }
  if (onCaller) return RunOnCaller(*job);
  if (!StartJob(job)) return ECallAnswer::Failed;
  if (!WaitForJob(
          *m_core, *job, [&job] { return job->opened; }, limitMs, waiter))
    return ECallAnswer::NoAnswer;
  std::lock_guard<std::mutex> lock(m_core->mutex);
  return job->openOk ? ECallAnswer::Done : ECallAnswer::Failed;
}

CBoundedSeries::CBoundedSeries(std::shared_ptr<SBoundedCallsCore> core, std::shared_ptr<SBoundedJob> job,
                               uint32_t limitMs, IBoundedCallWaiter* waiter)
    : m_core(std::move(core)), m_job(std::move(job)), m_limitMs(limitMs), m_waiter(waiter) {}

CBoundedSeries::~CBoundedSeries() {
  if (m_job->onCaller) {
    if (m_job->close) m_job->close();
    return;
  }
  // Given up on: the thread ends the series itself once the call returns.
  if (m_givenUp) return;
  {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_job->closing = true;
    m_core->changed.notify_all();
  }
  WaitForJob(
      *m_core, *m_job, [this] { return m_job->ended; }, m_limitMs, m_waiter);
}

ECallAnswer CBoundedSeries::Call(std::function<bool()> step) {
  if (m_givenUp || !step) return m_givenUp ? ECallAnswer::NoAnswer : ECallAnswer::Failed;
  if (m_job->onCaller) return step() ? ECallAnswer::Done : ECallAnswer::Failed;
  uint64_t done = 0;
  {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // Ended with its object, or given up on: nothing reaches it any more.
    if (m_job->givenUp || m_job->ended) {
      m_givenUp = true;
      return ECallAnswer::NoAnswer;
    }
    m_job->step = std::move(step);
    done = m_job->stepsDone + 1;
    m_core->changed.notify_all();
  }
  if (!WaitForJob(
          *m_core, *m_job, [this, done] { return m_job->stepsDone >= done; }, m_limitMs, m_waiter)) {
    m_givenUp = true;
    return ECallAnswer::NoAnswer;
  }
  std::lock_guard<std::mutex> lock(m_core->mutex);
  return m_job->stepOk ? ECallAnswer::Done : ECallAnswer::Failed;
}
