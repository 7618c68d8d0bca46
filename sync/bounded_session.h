#pragma once
// The inside of CBoundedDeviceCalls (device_calls.h): the calls given up on,
// the state a bounded session shares with its thread, and the session the
// caller uses, whose every call is handed to that thread and waited for
// within the session's limit. Used by device_calls.cpp and
// bounded_session.cpp only.
//
// What a call hands over (paths, data to write) is copied, and what it gives
// back (read bytes, find data, sizes) is read into storage of the call's
// own, copied out only once the call has answered: a call given up on may
// end long after its caller has gone on.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sync/device_calls.h"
#include "sync/device_session.h"

struct SSessionJob;

// A session thread between two sessions, waiting to be handed the next.
struct SIdleSessionThread {
  std::mutex mutex;
  std::condition_variable handed;
  std::shared_ptr<SSessionJob> job;
  std::shared_ptr<IDeviceRef> device;
};

// The calls that were given up on and have not ended yet, and the session
// threads that wait for their next session (so that an operation does not
// make a thread of its own each time); shared with the threads, which may
// outlive the caller.
struct CBoundedDeviceCalls::SPending {
  std::mutex mutex;
  int givenUp = 0;
  std::vector<std::shared_ptr<SIdleSessionThread>> idle;
};

// What a bounded session shares with its thread. The job's mutex is taken
// before the pending one.
struct SSessionJob {
  std::shared_ptr<CBoundedDeviceCalls::SPending> pending;
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void(IDeviceSession&)> call;  // handed over, not yet taken
  // A single call in place of a session (AskDevice, Run), told whether the
  // caller has given up on it, and whether it succeeded (once opened).
  SessionThreadCall ask;
  bool answered = false;
  uint64_t callsDone = 0;
  bool opened = false;  // the opening has ended, with a session or without
  bool hasSession = false;
  bool closing = false;  // the caller is done with the session
  bool givenUp = false;
  bool ended = false;  // the thread holds no session any more
};

// One session on a session thread: opens it (then lets the device reference
// go, the session holding its own), runs the calls handed over, and ends the
// session once the caller is done with it or has given up on it.
void RunSessionThread(const std::shared_ptr<SSessionJob>& job, std::shared_ptr<IDeviceRef>& device);
// A session thread's life: serves job, then, idle among the job's pending
// threads for a while, the sessions handed to it; a thread whose session was
// given up on ends, as does one idle for long or beyond the few kept.
void ServeSessions(std::shared_ptr<SSessionJob> job, std::shared_ptr<IDeviceRef> device);
// Hands job with device (moved out) to an idle session thread of pending;
// false, device kept, when there is none.
bool HandToIdleSessionThread(CBoundedDeviceCalls::SPending& pending, const std::shared_ptr<SSessionJob>& job,
                             std::shared_ptr<IDeviceRef>& device);

// Waits until done() (asked under the job's lock) or the limit has passed
// (kDeviceStopGraceMs after the calling thread is asked to stop), through
// waiter when it waits on this thread. True when done() came; otherwise the
// job is given up on (counted among the calls given up on while its thread
// lives).
bool WaitForSessionJob(SSessionJob& job, const std::function<bool()>& done, uint32_t limitMs,
                       IDeviceCallWaiter* waiter);

// A session whose calls run on its job's thread.
class CBoundedSession : public IBoundedSession {
 public:
  CBoundedSession(std::shared_ptr<SSessionJob> job, uint32_t limitMs, IDeviceCallWaiter* waiter)
      : m_job(std::move(job)), m_limitMs(limitMs), m_waiter(waiter) {}
  // Tells the thread to end the session, waiting for it as for a call.
  ~CBoundedSession() override;
  CBoundedSession(const CBoundedSession&) = delete;
  CBoundedSession& operator=(const CBoundedSession&) = delete;

  bool WasGivenUp() const override { return m_givenUp; }

  uint32_t CeGetLastError() override;
  long CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) override;
  long CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                         uint32_t* size) override;
  long CeRegDeleteValue(uintptr_t key, const char16_t* name) override;
  long CeRegCloseKey(uintptr_t key) override;
  uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) override;
  uint32_t CeGetFileAttributes(const char16_t* path) override;
  DeviceHandle CeFindFirstFile(const char16_t* pattern, SFileFindData* data) override;
  bool CeFindNextFile(DeviceHandle find, SFileFindData* data) override;
  bool CeFindClose(DeviceHandle find) override;
  DeviceHandle CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                            uint32_t attributes) override;
  bool CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) override;
  bool CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) override;
  uint32_t CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                            uint32_t method) override;
  uint32_t CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) override;
  bool CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override;
  bool CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite) override;
  bool CeSetEndOfFile(DeviceHandle file) override;
  bool CeCloseHandle(DeviceHandle handle) override;
  bool CeDeleteFile(const char16_t* path) override;
  bool CeCreateDirectory(const char16_t* path) override;
  bool CeMoveFile(const char16_t* from, const char16_t* to) override;
  bool CeCreateProcess(const char16_t* application, const char16_t* commandLine) override;

 private:
  // Hands body to the thread and waits for it; false, body not run or its
  // outcome not to be read, when the session is given up on (now or
  // before).
  bool Call(std::function<void(IDeviceSession&)> body);
  // Call for a body with a result: its result, or failed.
  template <typename R, typename F>
  R Ask(R failed, F body);

  std::shared_ptr<SSessionJob> m_job;
  uint32_t m_limitMs;
  IDeviceCallWaiter* m_waiter;
  bool m_givenUp = false;
};
