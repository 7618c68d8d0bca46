#pragma once
// The inside of CBoundedDeviceCalls::OpenSession (device_calls.h): the
// session the caller uses, whose every call is handed to the thread of its
// series (foundation/bounded_calls.h) and waited for within the session's
// limit. Used by device_calls.cpp and bounded_session.cpp only.
//
// What a call hands over (paths, data to write) is copied, and what it gives
// back (read bytes, find data, sizes) is read into storage of the call's
// own, copied out only once the call has answered: a call given up on may
// end long after its caller has gone on.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/bounded_calls.h"
#include "sync/device_calls.h"
#include "sync/device_session.h"

// The session a bounded session's thread holds: made, used and released on
// that thread only.
struct SHeldDeviceSession {
  std::unique_ptr<IDeviceSession> session;
};

// A session whose calls run on its series' thread, which holds the session.
class CBoundedSession : public IBoundedSession {
 public:
  CBoundedSession(std::unique_ptr<CBoundedSeries> series, std::shared_ptr<SHeldDeviceSession> held)
      : m_series(std::move(series)), m_held(std::move(held)) {}
  // Ending the series tells the thread to end the session, waiting for it
  // as for a call.
  ~CBoundedSession() override = default;
  CBoundedSession(const CBoundedSession&) = delete;
  CBoundedSession& operator=(const CBoundedSession&) = delete;

  bool WasGivenUp() const override { return m_series->WasGivenUp(); }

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

  std::unique_ptr<CBoundedSeries> m_series;
  std::shared_ptr<SHeldDeviceSession> m_held;
};
