// A device delete on a thread of its own, waited for within a limit.

#include "sync/device_delete.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// The deletes that have not ended yet; shared with their threads, which may
// outlive the deleter.
struct CDeviceFileDeleter::SPending {
  std::mutex mutex;
  int running = 0;
};

namespace {

// One delete, shared by the caller and its thread.
struct SDeleteJob {
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  bool deleted = false;
  bool givenUp = false;
};

void RunDelete(IDeviceRef& device, const CString& path, SDeleteJob& job) {
  std::unique_ptr<IDeviceSession> session = device.OpenSession();
  bool deleted = false;
  {
    std::unique_lock<std::mutex> lock(job.mutex);
    // Given up on: the caller has reported a failure, which stays true.
    if (session && !job.givenUp) {
      lock.unlock();
      deleted = session->CeDeleteFile(path);
    }
  }
  session.reset();
  std::lock_guard<std::mutex> lock(job.mutex);
  job.deleted = deleted;
  job.ended = true;
  job.done.notify_all();
}

}  // namespace

CDeviceFileDeleter::CDeviceFileDeleter() : m_pending(std::make_shared<SPending>()) {}

CDeviceFileDeleter::~CDeviceFileDeleter() = default;

bool CDeviceFileDeleter::Delete(std::unique_ptr<IDeviceRef> device, const CString& path, uint32_t limitMs,
                                DeviceThreadScope scope) {
  if (!device || !m_pending) return false;
  {
    std::lock_guard<std::mutex> lock(m_pending->mutex);
    if (m_pending->running > 0) return false;
    ++m_pending->running;
  }
  std::shared_ptr<SDeleteJob> job(new (std::nothrow) SDeleteJob);
  std::shared_ptr<IDeviceRef> shared(device.release());
  std::shared_ptr<SPending> pending = m_pending;
  const CString target = path;
  bool started = false;
  if (job && !target.IsEmpty()) {
    try {
      std::thread([job, shared, pending, target, scope] {
        if (scope) scope(true);
        RunDelete(*shared, target, *job);
        if (scope) scope(false);
        std::lock_guard<std::mutex> lock(pending->mutex);
        --pending->running;
      }).detach();
      started = true;
    } catch (...) {
      started = false;
    }
  }
  if (!started) {
    std::lock_guard<std::mutex> lock(m_pending->mutex);
    --m_pending->running;
    return false;
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  if (job->done.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return job->ended; }))
    return job->deleted;
  job->givenUp = true;
  return false;
}
