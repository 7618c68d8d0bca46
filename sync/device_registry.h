#pragma once
// Reading the device registry through a session: typed values read whole,
// the device facts of the product's keys, and the install folder.

#include <cstdint>

#include "foundation/string.h"
#include "sync/device_info.h"
#include "sync/device_session.h"

// Longest device registry string read, in bytes: far beyond any value the
// device programs write, and a bound on what a device can make us allocate.
inline constexpr uint32_t kMaxDeviceStringBytes = 1 << 20;

// One key of the device's HKEY_LOCAL_MACHINE, closed by the destructor. The
// session must outlive it.
class CDeviceRegKey {
 public:
  explicit CDeviceRegKey(IDeviceSession& session) : m_session(session) {}
  ~CDeviceRegKey();
  CDeviceRegKey(const CDeviceRegKey&) = delete;
  CDeviceRegKey& operator=(const CDeviceRegKey&) = delete;

  // Opens path (no options); false when it does not open.
  bool Open(const char16_t* path);
  bool IsOpen() const { return m_open; }
  // A REG_SZ or REG_EXPAND_SZ value read whole (growing past the first
  // guess, up to kMaxDeviceStringBytes), up to its first NUL. False (out
  // empty) when it is missing, of another type, longer, or unreadable.
  bool QueryString(const char16_t* name, CString& out);
  // A REG_DWORD value of exactly 4 bytes; false (out untouched) otherwise.
  bool QueryDword(const char16_t* name, uint32_t& out);
  // A REG_BINARY value of exactly size bytes; false (out untouched)
  // otherwise. size is at most 16.
  bool QueryBinary(const char16_t* name, uint8_t* out, uint32_t size);
  // Deletes the value; true when that succeeded.
  bool DeleteValue(const char16_t* name);

 private:
  IDeviceSession& m_session;
  uintptr_t m_key = 0;
  bool m_open = false;
};

// Steps of the device facts after the identity: Installed, InstallDir,
// Version and LastBackupDate from the product's key, Folder of the full
// backups, ScheduleEnabled and Directory of schedule 1, SyncFolder. A key
// that does not open, or a value that cannot be read, leaves its fields as
// they were (Installed becomes 0 without the product's key).
void ReadDeviceFacts(IDeviceSession& session, CDeviceInfo& out);

// InstallDir of the product's key, or kDefaultDeviceInstallDir when it is
// missing or empty.
CString ReadDeviceInstallDir(IDeviceSession& session);
