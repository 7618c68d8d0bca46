#pragma once
// Known devices: the record of the connected device that the engine owns
// (CKnownDevice), how its mode is worked out, and the newest synchronisation
// over all known devices. The records live in a store (IKnownDeviceStore):
// on Win32 the per-user registry key
// "Software\Velmora\Qor Backup\KnownDevices", one subkey per device named by
// GuidToString (DeviceId) (sync/win32/known_device_registry.h).
//
// A record that cannot be read changes nothing; a write that fails says so,
// with the system's words for why, and the caller tells the user. A value
// counts only in its exact form (LastSync 8 bytes of binary, Status a 4-byte
// DWORD); others read as missing.
//
// Threads: a record and the holder are guarded by the engine's lock; the
// store opens and closes its own keys for every call.

#include <cstdint>

#include "foundation/string.h"
#include "sync/device_info.h"

// Device modes.
enum : int {
  DEVICE_MODE_UNKNOWN = 0,         // a new record, before GetMode
  DEVICE_MODE_NOT_CONFIGURED = 1,  // no stored record, or one without a valid Status
  DEVICE_MODE_NOT_INSTALLED = 2,   // the device programs are missing (never stored)
  DEVICE_MODE_IGNORED = 3,         // "Ignore this device"
  DEVICE_MODE_AUTOMATIC = 4,       // "Set up automatic copying"
};

// What one device's record holds; each value marked present only when it
// was read in its exact form.
struct SKnownDeviceValues {
  bool hasLastSync = false;
  uint64_t lastSync = 0;  // a FILETIME of local time
  bool hasStatus = false;
  uint32_t status = 0;
  CString remoteFolder;  // empty when missing
  CString localFolder;
};

// How a write of the store ended.
struct SKnownDeviceWrite {
  bool ok = true;
  CString reason;  // when it failed: the system's words for why (may be empty)
};

class IKnownDeviceStore {
 public:
  virtual ~IKnownDeviceStore() = default;
  // Reads the record named keyName; false (out untouched) when there is none.
  virtual bool ReadDevice(const CString& keyName, SKnownDeviceValues& out) = 0;
  // Creates the record when needed and writes LastSync, Status, RemoteFolder
  // and LocalFolder, in that order, stopping at the first that fails; ok
  // only when every value was written and kept.
  virtual SKnownDeviceWrite WriteSettings(const CString& keyName, const SKnownDeviceValues& values) = 0;
  // Creates the record when needed and writes DeviceId, VersionMajor,
  // VersionMinor, Name and Platform, as WriteSettings does.
  virtual SKnownDeviceWrite WriteIdentity(const CString& keyName, const CDeviceInfo& info) = 0;
  // Calls visit with the LastSync of every record that holds a valid one.
  virtual void VisitLastSyncs(void (*visit)(uint64_t lastSync, void* context), void* context) = 0;
};

// One known device. The device facts are its CDeviceInfo part.
class CKnownDevice : public CDeviceInfo {
 public:
  // Copies info in and loads the stored record. store must outlive the record.
  CKnownDevice(const CDeviceInfo& info, IKnownDeviceStore& store);
  CKnownDevice(const CKnownDevice&) = delete;
  CKnownDevice& operator=(const CKnownDevice&) = delete;

  // Reads LastSync (kept when invalid), Status into Mode (0 when invalid)
  // and the two folders (empty when missing). Nothing changes without a
  // stored record.
  void Load();
  // Writes LastSync, Status (Mode), RemoteFolder and LocalFolder, then the
  // identity (SaveIdentity, also after a failure); the first failure.
  SKnownDeviceWrite Save();
  SKnownDeviceWrite SaveIdentity();
  // The mode: 3 when ignored; else 2 when the device programs are not
  // installed (Mode untouched); else, while Mode is 0, the stored Status, or
  // 1 (not configured) without a record or a valid non-zero Status, kept in
  // Mode.
  int GetMode();

  CString GetName() const { return Name; }
  CString GetRemoteFolder() const { return RemoteFolder; }
  CString GetLocalFolder() const { return LocalFolder; }
  // GuidToString (DeviceId): the name of the stored record.
  CString GetKeyName() const { return GuidToString(DeviceId); }

  uint64_t LastSync = 0;  // FILETIME of local time of the last finished copy; 0: never
  int Mode = DEVICE_MODE_UNKNOWN;
  CString RemoteFolder;  // the device folder that holds the backups
  CString LocalFolder;   // the desktop folder that receives them

 private:
  IKnownDeviceStore& m_store;
};

// Overwrites target's device facts with source's; LastSync, Mode and the
// folders stay.
void CopyDeviceInfo(const CDeviceInfo& source, CKnownDevice& target);

// The record of the device of info: the held one when its DeviceId matches
// (not reloaded), else a new one (loaded from store) that replaces and frees
// the held one. Null, with holder null, when memory runs out.
CKnownDevice* GetOrCreateCurrentDevice(const CDeviceInfo& info, CKnownDevice*& holder, IKnownDeviceStore& store);

// The newest LastSync over all stored records (later by FILETIME order); 0
// when there is none.
uint64_t GetNewestLastSync(IKnownDeviceStore& store);
