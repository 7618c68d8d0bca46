// Device calls on threads of their own, waited for within a limit: single
// calls (Run), and the threads of bounded sessions (OpenSession).

#include "sync/device_calls.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sync/bounded_session.h"

namespace {

// How often a thread that waits for a bounded session's call asks whether
// it is to stop.
constexpr uint32_t kStopPollMs = 50;
// Session threads kept between sessions, and for how long: longer than the
// engine's quiet interval, so that its scans find one.
constexpr size_t kIdleSessionThreads = 2;
constexpr uint32_t kSessionThreadIdleMs = 60000;

// The calling thread's test of whether it is to stop (CDeviceCallStopScope).
thread_local bool (*t_stopping)(void*) = nullptr;
thread_local void* t_stoppingContext = nullptr;

// The session threads, on which every bounded call runs. None is ever
// detached: the Windows build's threads library can give a new thread the
// start of another, or none, when a thread is detached while it ends, which
// a busy machine shows (the call then waits its whole limit, and the
// process faults when the lost thread starts). So each is joined once its
// body has ended, when a later one starts; those still waiting for a device
// when the process ends are left to its end (the list is never destroyed,
// so no thread is destroyed unjoined).
struct SCallThreads {
  std::mutex mutex;
  uint64_t last = 0;
  std::map<uint64_t, std::thread> running;
  std::vector<uint64_t> ended;  // bodies that have ended, their threads not yet joined
};

SCallThreads& CallThreads() {
  static SCallThreads* threads = new SCallThreads();
  return *threads;
}

// Starts body on a thread of CallThreads(), after joining those whose
// bodies have ended. Throws what std::thread throws when no thread starts.
template <typename F>
void StartCallThread(F&& body) {
  SCallThreads& threads = CallThreads();
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    for (const uint64_t id : threads.ended) {
      const auto found = threads.running.find(id);
      if (found == threads.running.end()) continue;
      ended.push_back(std::move(found->second));
      threads.running.erase(found);
    }
    threads.ended.clear();
  }
  // Only their return is left to wait for.
  for (std::thread& thread : ended) thread.join();
  std::lock_guard<std::mutex> lock(threads.mutex);
  const uint64_t id = ++threads.last;
  // The thread notes its end only once it is listed: it needs the lock
  // held here.
  threads.running.emplace(id, std::thread([&threads, id, body = std::forward<F>(body)]() mutable {
                            body();
                            std::lock_guard<std::mutex> ended(threads.mutex);
                            threads.ended.push_back(id);
                          }));
}

// Counts job among the calls given up on, once; the job's lock is held. A
// thread that has ended already waits for nothing.
void GiveUpJob(SSessionJob& job) {
  if (job.givenUp) return;
  job.givenUp = true;
  if (job.ended) return;
  std::lock_guard<std::mutex> pending(job.pending->mutex);
  ++job.pending->givenUp;
}

}  // namespace

CBoundedDeviceCalls::CBoundedDeviceCalls() : m_pending(std::make_shared<SPending>()) {}

CBoundedDeviceCalls::~CBoundedDeviceCalls() = default;

bool CBoundedDeviceCalls::HasCallsGivenUp() const {
  std::lock_guard<std::mutex> lock(m_pending->mutex);
  return m_pending->givenUp > 0;
}

EDeviceAnswer CBoundedDeviceCalls::Run(std::shared_ptr<IDeviceRef> device, DeviceWork work, uint32_t limitMs,
                                       DeviceThreadScope scope, IDeviceCallWaiter* waiter) {
  if (!work) return EDeviceAnswer::Failed;
  return RunOnSessionThread(
      std::move(device),
      [work = std::move(work)](IDeviceRef& asked, const std::function<bool()>& givenUp) {
        std::unique_ptr<IDeviceSession> session = asked.OpenSession();
        // Given up on: the caller has told that nothing was done, which
        // stays true.
        return session && !givenUp() && work(*session);
      },
      limitMs, scope, waiter);
}

CDeviceCallStopScope::CDeviceCallStopScope(bool (*stopping)(void* context), void* context)
    : m_previous(t_stopping), m_previousContext(t_stoppingContext) {
  t_stopping = stopping;
  t_stoppingContext = context;
}

CDeviceCallStopScope::~CDeviceCallStopScope() {
  t_stopping = m_previous;
  t_stoppingContext = m_previousContext;
}

bool CDeviceCallStopScope::IsStopRequested() {
  return t_stopping && t_stopping(t_stoppingContext);
}

void RunSessionThread(const std::shared_ptr<SSessionJob>& job, std::shared_ptr<IDeviceRef>& device) {
  // A single call (AskDevice, Run) opens no session to hand calls to: the
  // call is all. Released here, before the thread leaves its apartment.
  std::unique_ptr<IDeviceSession> session;
  bool answered = false;
  if (job->ask) {
    answered = job->ask(*device, [&job] {
      std::lock_guard<std::mutex> lock(job->mutex);
      return job->givenUp;
    });
    job->ask = nullptr;
  } else {
    session = device->OpenSession();
  }
  // The session holds what it needs of the device, as one opened by the
  // caller itself would.
  device.reset();
  std::unique_lock<std::mutex> lock(job->mutex);
  job->opened = true;
  job->answered = answered;
  job->hasSession = session != nullptr;
  job->changed.notify_all();
  // Given up on while it opened: nothing is done with the session.
  while (session && !job->givenUp) {
    job->changed.wait(lock, [&] { return job->call || job->closing || job->givenUp; });
    if (!job->call) break;
    std::function<void(IDeviceSession&)> call = std::move(job->call);
    job->call = nullptr;
    lock.unlock();
    call(*session);
    call = nullptr;
    lock.lock();
    ++job->callsDone;
    job->changed.notify_all();
  }
  lock.unlock();
  // Released where it was used, before the thread leaves its apartment.
  session.reset();
  lock.lock();
  job->ended = true;
  if (job->givenUp) {
    std::lock_guard<std::mutex> pending(job->pending->mutex);
    --job->pending->givenUp;
  }
  job->changed.notify_all();
}

void ServeSessions(std::shared_ptr<SSessionJob> job, std::shared_ptr<IDeviceRef> device) {
  const std::shared_ptr<CBoundedDeviceCalls::SPending> pending = job->pending;
  for (;;) {
    RunSessionThread(job, device);
    {
      // It waited for a device that did not answer: a thread of its own
      // is left to such a device no longer.
      std::lock_guard<std::mutex> lock(job->mutex);
      if (job->givenUp) return;
    }
    job.reset();
    auto idle = std::make_shared<SIdleSessionThread>();
    {
      std::lock_guard<std::mutex> lock(pending->mutex);
      if (pending->idle.size() >= kIdleSessionThreads) return;
      pending->idle.push_back(idle);
    }
    std::unique_lock<std::mutex> lock(idle->mutex);
    if (!idle->handed.wait_for(lock, std::chrono::milliseconds(kSessionThreadIdleMs), [&] { return idle->job != nullptr; })) {
      lock.unlock();
      {
        // Taken meanwhile, its session is on the way.
        std::lock_guard<std::mutex> listLock(pending->mutex);
        auto found = std::find(pending->idle.begin(), pending->idle.end(), idle);
        if (found != pending->idle.end()) {
          pending->idle.erase(found);
          return;
        }
      }
      lock.lock();
      idle->handed.wait(lock, [&] { return idle->job != nullptr; });
    }
    job = std::move(idle->job);
    device = std::move(idle->device);
  }
}

bool HandToIdleSessionThread(CBoundedDeviceCalls::SPending& pending, const std::shared_ptr<SSessionJob>& job,
                             std::shared_ptr<IDeviceRef>& device) {
  std::shared_ptr<SIdleSessionThread> idle;
  {
    std::lock_guard<std::mutex> lock(pending.mutex);
    if (pending.idle.empty()) return false;
    idle = pending.idle.back();
    pending.idle.pop_back();
  }
  std::lock_guard<std::mutex> lock(idle->mutex);
  idle->job = job;
  idle->device = std::move(device);
  idle->handed.notify_one();
  return true;
}

bool WaitForSessionJob(SSessionJob& job, const std::function<bool()>& done, uint32_t limitMs,
                       IDeviceCallWaiter* waiter) {
  using Clock = std::chrono::steady_clock;
  if (waiter && waiter->WaitsOnThisThread()) {
    // The user-interface thread keeps its windows answering meanwhile.
    waiter->WaitFor(
        [&] {
          std::lock_guard<std::mutex> lock(job.mutex);
          return done();
        },
        limitMs);
  } else {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    bool stopSeen = false;
    std::unique_lock<std::mutex> lock(job.mutex);
    while (!done()) {
      const Clock::time_point now = Clock::now();
      if (!stopSeen && CDeviceCallStopScope::IsStopRequested()) {
        stopSeen = true;
        deadline = std::min(deadline, now + std::chrono::milliseconds(kDeviceStopGraceMs));
      }
      if (now >= deadline) break;
      const Clock::duration slice = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(kStopPollMs));
      job.changed.wait_for(lock, slice);
    }
  }
  std::lock_guard<std::mutex> lock(job.mutex);
  if (done()) return true;
  GiveUpJob(job);
  return false;
}

bool CBoundedDeviceCalls::StartSessionJob(const std::shared_ptr<SSessionJob>& job,
                                          std::shared_ptr<IDeviceRef> device, DeviceThreadScope scope) {
  if (HandToIdleSessionThread(*m_pending, job, device)) return true;
  try {
    StartCallThread([job, shared = std::move(device), scope]() mutable {
      if (scope) scope(true);
      ServeSessions(std::move(job), std::move(shared));
      if (scope) scope(false);
    });
  } catch (...) {
    return false;
  }
  return true;
}

EDeviceAnswer CBoundedDeviceCalls::AskDevice(std::shared_ptr<IDeviceRef> device, DeviceObjectCall call,
                                             uint32_t limitMs, DeviceThreadScope scope,
                                             IDeviceCallWaiter* waiter) {
  if (!call) return EDeviceAnswer::Failed;
  return RunOnSessionThread(
      std::move(device),
      [call = std::move(call)](IDeviceRef& asked, const std::function<bool()>&) { return call(asked); },
      limitMs, scope, waiter);
}

EDeviceAnswer CBoundedDeviceCalls::RunOnSessionThread(std::shared_ptr<IDeviceRef> device,
                                                      SessionThreadCall call, uint32_t limitMs,
                                                      DeviceThreadScope scope, IDeviceCallWaiter* waiter) {
  if (!device || !call || !m_pending) return EDeviceAnswer::Failed;
  // No second thread behind one that waits for the device already.
  if (HasCallsGivenUp()) return EDeviceAnswer::NoAnswer;
  auto job = std::make_shared<SSessionJob>();
  job->pending = m_pending;
  job->ask = std::move(call);
  // On a session thread: such calls come often, and a thread of their own
  // each would be made and ended each time.
  if (!StartSessionJob(job, std::move(device), scope)) return EDeviceAnswer::Failed;
  if (!WaitForSessionJob(
          *job, [&job] { return job->opened; }, limitMs, waiter))
    return EDeviceAnswer::NoAnswer;
  std::lock_guard<std::mutex> lock(job->mutex);
  return job->answered ? EDeviceAnswer::Done : EDeviceAnswer::Failed;
}

std::unique_ptr<IBoundedSession> CBoundedDeviceCalls::OpenSession(std::shared_ptr<IDeviceRef> device,
                                                                  uint32_t limitMs, DeviceThreadScope scope,
                                                                  IDeviceCallWaiter* waiter,
                                                                  EDeviceAnswer* answer) {
  EDeviceAnswer ignored;
  EDeviceAnswer& told = answer ? *answer : ignored;
  told = EDeviceAnswer::Failed;
  if (!device || !m_pending) return nullptr;
  if (HasCallsGivenUp()) {
    // No second thread behind one that waits for the device already.
    told = EDeviceAnswer::NoAnswer;
    return nullptr;
  }
  auto job = std::make_shared<SSessionJob>();
  job->pending = m_pending;
  if (!StartSessionJob(job, std::move(device), scope)) return nullptr;
  if (!WaitForSessionJob(*job, [&job] { return job->opened; }, limitMs, waiter)) {
    told = EDeviceAnswer::NoAnswer;
    return nullptr;
  }
  {
    // Without a session the thread has ended by itself.
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->hasSession) return nullptr;
  }
  told = EDeviceAnswer::Done;
  return std::make_unique<CBoundedSession>(job, limitMs, waiter);
}
