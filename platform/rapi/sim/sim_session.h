#pragma once
// A session with a simulated device: the Ce* calls of IRAPISession with the
// arguments and results of the Win32 calls they mirror, in plain C++ types.
//
// Results: registry calls return their error code (0 is success); calls
// returning BOOL return bool; calls returning a handle, attributes, a size or
// a position return kSimInvalidValue on failure. Every call leaves a last
// error for the calling thread (CeGetLastError): the reason after a failure,
// 0 after a success, except that an OPEN_ALWAYS or CREATE_ALWAYS open that
// found the file leaves kSimErrAlreadyExists, as Win32 does.
//
// Until CeRapiInit succeeds, and after CeRapiUninit, calls fail with
// kSimErrNotReady; once the device disconnected, with kSimErrNotConnected.
// Handles belong to the session that made them: another session's handles
// are kSimErrInvalidHandle. Destroying the session closes its handles.
// Strings are NUL-terminated; a null path fails with kSimErrPathNotFound
// (kSimErrInvalidParameter for the registry), a null value name is the
// default value. Every call is logged.
//
// Threads: a session may be called from several threads; each thread has its
// own last error. Calls that wait (delays, gates) do not hold up others.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rapi/sim/sim_session_api.h"
#include "platform/rapi/sim/sim_types.h"

class CSimDevice;

class CSimSession : public ISimSession {
 public:
  ~CSimSession() override;
  CSimSession(const CSimSession&) = delete;
  CSimSession& operator=(const CSimSession&) = delete;

  uint32_t Id() const { return m_id; }
  // Ends the session from any thread: every call, one waiting at a gate or in
  // a delay too, fails from now on with kSimErrNotConnected.
  void Cancel();

  // HRESULTs: kSimHrOk, kSimHrFail for a refused session, kSimHrNotConnected.
  uint32_t CeRapiInit() override;
  uint32_t CeRapiUninit() override;
  uint32_t CeGetLastError() const override;

  uint32_t CeRegOpenKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result) override;
  uint32_t CeRegCreateKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result,
                            uint32_t* disposition) override;
  // As CSimRegistry::QueryValue.
  uint32_t CeRegQueryValueEx(uint32_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                             uint32_t* size) override;
  uint32_t CeRegSetValueEx(uint32_t key, const char16_t* name, uint32_t type, const uint8_t* data,
                           uint32_t size) override;
  uint32_t CeRegDeleteValue(uint32_t key, const char16_t* name) override;
  uint32_t CeRegCloseKey(uint32_t key) override;

  // The temporary folder into buffer (room for length characters with the
  // terminator): its length; the length it needs, terminator included, when
  // the room is too small; 0 on failure.
  uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) override;
  uint32_t CeGetFileAttributes(const char16_t* path) override;
  uint32_t CeFindFirstFile(const char16_t* pattern, SSimFindData* data) override;
  bool CeFindNextFile(uint32_t handle, SSimFindData* data) override;  // kSimErrNoMoreFiles at the end
  bool CeFindClose(uint32_t handle) override;
  uint32_t CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                        uint32_t attributes) override;
  bool CeReadFile(uint32_t handle, void* buffer, uint32_t count, uint32_t* done) override;
  bool CeWriteFile(uint32_t handle, const void* data, uint32_t count, uint32_t* done) override;
  // distanceHigh null: distanceLow is a signed 32-bit distance. Otherwise the
  // two form a signed 64-bit one and *distanceHigh gets the new position's
  // high part. The new position's low part, or kSimInvalidValue with a last
  // error (0 when the low part just is 0xFFFFFFFF).
  uint32_t CeSetFilePointer(uint32_t handle, int32_t distanceLow, int32_t* distanceHigh,
                            uint32_t method) override;
  uint32_t CeGetFileSize(uint32_t handle, uint32_t* sizeHigh) override;
  bool CeGetFileTime(uint32_t handle, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override;
  bool CeSetFileTime(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite) override;
  bool CeCloseHandle(uint32_t handle) override;
  bool CeSetEndOfFile(uint32_t handle) override;
  bool CeDeleteFile(const char16_t* path) override;
  bool CeCreateDirectory(const char16_t* path) override;
  bool CeMoveFile(const char16_t* from, const char16_t* to) override;
  // Starts the device program; it is not waited for.
  bool CeCreateProcess(const char16_t* application, const char16_t* commandLine,
                       SSimProcessInfo* info) override;
  // kSimSmCxScreen and kSimSmCyScreen; 0 for anything else.
  int32_t CeGetSystemMetrics(int32_t index) override;

 private:
  friend class CSimDevice;
  CSimSession(std::shared_ptr<CSimDevice> device, uint32_t id, uint64_t generation);

  // Checks that the session may call the device; the lock is held.
  bool Ready(uint32_t* error) const;
  void SetLastError(uint32_t error) const;
  // Records the call in the log and the last error; returns ok.
  bool Finish(const char* op, std::string args, uint64_t result, uint32_t error) const;
  bool OwnsFile(uint32_t handle) const { return m_files.count(handle) != 0; }
  bool OwnsKey(uint32_t key) const;
  // CeRegOpenKeyEx, or CeRegCreateKeyEx when op names it.
  uint32_t OpenKey(const char* op, uint32_t key, const char16_t* subKey, uint32_t* result,
                   uint32_t* disposition);
  uint32_t Transfer(uint32_t handle, bool write, uint8_t* buffer, uint32_t count, uint32_t* done);
  void CloseAll();

  struct SFind {
    std::vector<SSimFindData> entries;
    size_t next = 0;
  };

  std::shared_ptr<CSimDevice> m_device;
  uint32_t m_id;
  uint64_t m_generation;
  bool m_initialised = false;
  std::atomic<bool> m_cancelled{false};
  std::set<uint32_t> m_files;
  std::set<uint32_t> m_keys;
  std::set<uint32_t> m_processes;
  std::map<uint32_t, SFind> m_finds;
  mutable CSimThreadErrors m_lastErrors;
};
