// Device calls on a thread of their own, waited for within a limit.

#include "sync/device_calls.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The calls that were given up on and have not ended yet; shared with
// their threads, which may outlive the caller.
struct CBoundedDeviceCalls::SPending {
  std::mutex mutex;
  int givenUp = 0;
};

namespace {

// One call, shared by the caller and its thread. Its mutex is taken before
// the pending one.
struct SCallJob {
  std::shared_ptr<CBoundedDeviceCalls::SPending> pending;
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  EDeviceAnswer answer = EDeviceAnswer::Failed;
  bool givenUp = false;
};

// The device reference goes before the end is told: once the caller has
// its answer, the call holds no device any more.
void RunCall(std::shared_ptr<IDeviceRef>& device, const DeviceWork& work, SCallJob& job) {
  std::unique_ptr<IDeviceSession> session = device->OpenSession();
  EDeviceAnswer answer = EDeviceAnswer::Failed;
  {
    std::unique_lock<std::mutex> lock(job.mutex);
    // Given up on: the caller has told that nothing was done, which stays
    // true.
    if (session && !job.givenUp) {
      lock.unlock();
      answer = work(*session) ? EDeviceAnswer::Done : EDeviceAnswer::Failed;
    }
  }
  session.reset();
  device.reset();
  std::lock_guard<std::mutex> lock(job.mutex);
  job.answer = answer;
  job.ended = true;
  if (job.givenUp) {
    std::lock_guard<std::mutex> pendingLock(job.pending->mutex);
    --job.pending->givenUp;
  }
  job.done.notify_all();
}

}  // namespace

CBoundedDeviceCalls::CBoundedDeviceCalls() : m_pending(std::make_shared<SPending>()) {}

CBoundedDeviceCalls::~CBoundedDeviceCalls() = default;

bool CBoundedDeviceCalls::HasCallsGivenUp() const {
  std::lock_guard<std::mutex> lock(m_pending->mutex);
  return m_pending->givenUp > 0;
}

EDeviceAnswer CBoundedDeviceCalls::Run(std::unique_ptr<IDeviceRef> device, DeviceWork work, uint32_t limitMs,
                                       DeviceThreadScope scope, IDeviceCallWaiter* waiter) {
  if (!device || !work || !m_pending) return EDeviceAnswer::Failed;
  {
    std::lock_guard<std::mutex> lock(m_pending->mutex);
    if (m_pending->givenUp > 0) return EDeviceAnswer::NoAnswer;
  }
  auto job = std::make_shared<SCallJob>();
  job->pending = m_pending;
  std::shared_ptr<IDeviceRef> shared(std::move(device));
  try {
    std::thread([job, shared = std::move(shared), work = std::move(work), scope]() mutable {
      if (scope) scope(true);
      // Released where it was used, before the thread leaves its apartment.
      RunCall(shared, work, *job);
      work = nullptr;
      if (scope) scope(false);
    }).detach();
  } catch (...) {
    return EDeviceAnswer::Failed;
  }
  const bool waited = waiter && waiter->WaitsOnThisThread();
  if (waited) {
    waiter->WaitFor(
        [&job] {
          std::lock_guard<std::mutex> lock(job->mutex);
          return job->ended;
        },
        limitMs);
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  // After the waiter the limit has passed: only an end that came meanwhile
  // counts.
  if (job->done.wait_for(lock, std::chrono::milliseconds(waited ? 0 : limitMs), [&] { return job->ended; }))
    return job->answer;
  job->givenUp = true;
  std::lock_guard<std::mutex> pendingLock(m_pending->mutex);
  ++m_pending->givenUp;
  return EDeviceAnswer::NoAnswer;
}
