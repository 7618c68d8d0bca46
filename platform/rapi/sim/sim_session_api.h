#pragma once
// The session calls of a simulated device, whether the device is in this
// process (CSimSession) or reached over the control channel's connection
// (CWireSession). Arguments, results and last errors are those described in
// sim_session.h; both kinds behave alike, which the tests check.

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/rapi/sim/sim_types.h"

struct SSimProcessInfo {
  uint32_t process = 0;  // handles the session closes with CeCloseHandle, or at its end
  uint32_t thread = 0;
  uint32_t processId = 0;  // the device program's run (SSimProgramRun::id)
  uint32_t threadId = 0;
};

class ISimSession {
 public:
  virtual ~ISimSession() = default;

  virtual uint32_t CeRapiInit() = 0;
  virtual uint32_t CeRapiUninit() = 0;
  virtual uint32_t CeGetLastError() const = 0;

  virtual uint32_t CeRegOpenKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result) = 0;
  virtual uint32_t CeRegCreateKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result,
                                    uint32_t* disposition) = 0;
  virtual uint32_t CeRegQueryValueEx(uint32_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                     uint32_t* size) = 0;
  virtual uint32_t CeRegSetValueEx(uint32_t key, const char16_t* name, uint32_t type, const uint8_t* data,
                                   uint32_t size) = 0;
  virtual uint32_t CeRegDeleteValue(uint32_t key, const char16_t* name) = 0;
  virtual uint32_t CeRegCloseKey(uint32_t key) = 0;

  virtual uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) = 0;
  virtual uint32_t CeGetFileAttributes(const char16_t* path) = 0;
  virtual uint32_t CeFindFirstFile(const char16_t* pattern, SSimFindData* data) = 0;
  virtual bool CeFindNextFile(uint32_t handle, SSimFindData* data) = 0;
  virtual bool CeFindClose(uint32_t handle) = 0;
  virtual uint32_t CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                                uint32_t attributes) = 0;
  virtual bool CeReadFile(uint32_t handle, void* buffer, uint32_t count, uint32_t* done) = 0;
  virtual bool CeWriteFile(uint32_t handle, const void* data, uint32_t count, uint32_t* done) = 0;
  virtual uint32_t CeSetFilePointer(uint32_t handle, int32_t distanceLow, int32_t* distanceHigh,
                                    uint32_t method) = 0;
  virtual uint32_t CeGetFileSize(uint32_t handle, uint32_t* sizeHigh) = 0;
  virtual bool CeGetFileTime(uint32_t handle, uint64_t* creation, uint64_t* lastAccess,
                             uint64_t* lastWrite) = 0;
  virtual bool CeSetFileTime(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                             const uint64_t* lastWrite) = 0;
  virtual bool CeCloseHandle(uint32_t handle) = 0;
  virtual bool CeSetEndOfFile(uint32_t handle) = 0;
  virtual bool CeDeleteFile(const char16_t* path) = 0;
  virtual bool CeCreateDirectory(const char16_t* path) = 0;
  virtual bool CeMoveFile(const char16_t* from, const char16_t* to) = 0;
  virtual bool CeCreateProcess(const char16_t* application, const char16_t* commandLine,
                               SSimProcessInfo* info) = 0;
  virtual int32_t CeGetSystemMetrics(int32_t index) = 0;
};

// The last error of each thread that called a session.
class CSimThreadErrors {
 public:
  void Set(uint32_t error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors[std::this_thread::get_id()] = error;
  }
  // 0 for a thread that made no call yet.
  uint32_t Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_errors.find(std::this_thread::get_id());
    return it == m_errors.end() ? 0 : it->second;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::thread::id, uint32_t> m_errors;
};
