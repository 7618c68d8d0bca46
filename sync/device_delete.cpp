// A device delete on a thread of its own, waited for within a limit.

#include "sync/device_delete.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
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

// The device reference goes before the end is told: once the caller has
// its answer, the delete holds no device any more.
void RunDelete(std::shared_ptr<IDeviceRef>& device, const CString& path, SDeleteJob& job) {
  std::unique_ptr<IDeviceSession> session = device->OpenSession();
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
  device.reset();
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
  auto job = std::make_shared<SDeleteJob>();
  std::shared_ptr<IDeviceRef> shared(std::move(device));
  std::shared_ptr<SPending> pending = m_pending;
  const CString target = path;
  bool started = false;
  if (!target.IsEmpty()) {
    try {
      std::thread([job, shared = std::move(shared), pending, target, scope]() mutable {
        if (scope) scope(true);
        // Released where it was used, before the thread leaves its apartment.
        RunDelete(shared, target, *job);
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
