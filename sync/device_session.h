#pragma once
// The device side as the tray program's window-free code sees it: one session
// with the device (the Remote API session calls it uses, in portable types),
// a reference to the current device, and the holder of that reference. The
// Win32 side adapts the Remote API's COM objects to these; tests adapt a
// simulated device.
//
// Calls take and return what the Win32 calls of the same names do on the
// device: device paths ("\Temp\QorBackup.lock"), the device's handles,
// kDeviceInvalidValue for a failed handle, attribute, size or position
// result, registry results with 0 for success, and CeGetLastError for the
// calling thread's last error in this session. Everything the device hands
// back is outside input.

#include <cstdint>
#include <memory>

#include "foundation/guid.h"
#include "foundation/string.h"

struct CDeviceInfo;

using DeviceHandle = uintptr_t;
inline constexpr DeviceHandle kDeviceInvalidHandle = ~DeviceHandle(0);
inline constexpr uint32_t kDeviceInvalidValue = 0xFFFFFFFFu;

// The Win32 numbers the calls use.
inline constexpr uint32_t kDeviceGenericRead = 0x80000000u;
inline constexpr uint32_t kDeviceGenericWrite = 0x40000000u;
inline constexpr uint32_t kDeviceShareRead = 0x1;
inline constexpr uint32_t kDeviceCreateNew = 1;
inline constexpr uint32_t kDeviceOpenExisting = 3;
inline constexpr uint32_t kDeviceOpenAlways = 4;
inline constexpr uint32_t kDeviceAttrDirectory = 0x10;
inline constexpr uint32_t kDeviceAttrNormal = 0x80;
inline constexpr uint32_t kDeviceFileBegin = 0;
inline constexpr uint32_t kDeviceFileEnd = 2;
inline constexpr uint32_t kDeviceErrFileNotFound = 2;
inline constexpr uint32_t kDeviceErrPathNotFound = 3;
inline constexpr uint32_t kDeviceErrAlreadyExists = 183;
inline constexpr uint32_t kDeviceErrMoreData = 234;
inline constexpr uint32_t kDeviceHkeyLocalMachine = 0x80000002u;
inline constexpr uint32_t kDeviceRegSz = 1;
inline constexpr uint32_t kDeviceRegExpandSz = 2;
inline constexpr uint32_t kDeviceRegBinary = 3;
inline constexpr uint32_t kDeviceRegDword = 4;

// One directory entry, of the device or of the desktop: a file's name,
// attributes, three times (FILETIMEs) and 64-bit size; oid is the device's
// object identifier (0 on the desktop).
struct SFileFindData {
  uint32_t attributes = 0;
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint64_t size = 0;
  uint32_t oid = 0;
  CString name;
};

// One initialised session (CreateSession and CeRapiInit have succeeded).
// Destroying it ends and releases the session. One thread at a time.
class IDeviceSession {
 public:
  virtual ~IDeviceSession() = default;

  virtual uint32_t CeGetLastError() = 0;

  // root: kDeviceHkeyLocalMachine. *key gets the opened key.
  virtual long CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) = 0;
  // As RegQueryValueExW: *size in is the room of data, out the value's size;
  // kDeviceErrMoreData with the needed size when the room is too small; data
  // may be null to ask the size.
  virtual long CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                 uint32_t* size) = 0;
  virtual long CeRegDeleteValue(uintptr_t key, const char16_t* name) = 0;
  virtual long CeRegCloseKey(uintptr_t key) = 0;

  // The temporary folder into buffer (room for length characters with the
  // terminator): its length, the length it needs when the room is too
  // small, or 0 on failure.
  virtual uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) = 0;
  virtual uint32_t CeGetFileAttributes(const char16_t* path) = 0;
  virtual DeviceHandle CeFindFirstFile(const char16_t* pattern, SFileFindData* data) = 0;
  virtual bool CeFindNextFile(DeviceHandle find, SFileFindData* data) = 0;
  virtual bool CeFindClose(DeviceHandle find) = 0;
  // No security attributes and no template file. OPEN_ALWAYS on an existing
  // file leaves kDeviceErrAlreadyExists.
  virtual DeviceHandle CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                                    uint32_t attributes) = 0;
  virtual bool CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) = 0;
  virtual bool CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) = 0;
  // distanceHigh null: distanceLow is a signed 32-bit distance; otherwise the
  // two form a 64-bit one and *distanceHigh gets the new position's high
  // part. The low part, or kDeviceInvalidValue with a non-zero last error.
  virtual uint32_t CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                                    uint32_t method) = 0;
  virtual uint32_t CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) = 0;
  virtual bool CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) = 0;
  virtual bool CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                             const uint64_t* lastWrite) = 0;
  // Ends the file at its position.
  virtual bool CeSetEndOfFile(DeviceHandle file) = 0;
  virtual bool CeCloseHandle(DeviceHandle handle) = 0;
  // Fails while any handle, a device program's too, holds the file open.
  virtual bool CeDeleteFile(const char16_t* path) = 0;
  // Creates one folder (its parent must exist), with no security attributes.
  virtual bool CeCreateDirectory(const char16_t* path) = 0;
  // Renames or moves a file or folder; fails when to exists.
  virtual bool CeMoveFile(const char16_t* from, const char16_t* to) = 0;
  // Starts a device program without waiting for it (no security attributes,
  // no inheritance, no flags, environment, folder or start-up information);
  // the handles it gives are closed.
  virtual bool CeCreateProcess(const char16_t* application, const char16_t* commandLine) = 0;
};

// One reference to a device object, released by the destructor. Usable from
// any thread.
class IDeviceRef {
 public:
  virtual ~IDeviceRef() = default;
  // What IRAPIDevice::GetConnectionStatus answers (1: connected); 0 when the
  // call fails.
  virtual int GetConnectionStatus() = 0;
  // The device's identity (DeviceId, VersionMajor, VersionMinor, Name,
  // Platform) into out; false, with out as it was, when the device does not
  // answer.
  virtual bool GetIdentity(CDeviceInfo& out) = 0;
  // A new session on the device with its CeRapiInit done; null when either
  // step fails (a session whose init failed is released).
  virtual std::unique_ptr<IDeviceSession> OpenSession() = 0;
};

// The holder of the current device (the device link).
class IDeviceSource {
 public:
  virtual ~IDeviceSource() = default;
  // A reference of the caller's own to the device held now, taken under the
  // holder's lock, and in *connected the connected flag as it stood then;
  // null (and *connected false) while no device is held.
  virtual std::unique_ptr<IDeviceRef> TakeDeviceRef(bool* connected) = 0;
  // The same, only when the device held now is the device of id, for a
  // holder that knows the identifier of the device it holds (*known true):
  // null (and *connected false) while no device or another device is held.
  // What is done for one device's backups reaches the device through this,
  // so that a phone swapped in meanwhile (often with the same paths) is
  // never touched. *known false (null): the holder does not know it, and
  // the caller asks the device held (IDeviceRef::GetIdentity, within its
  // limit, as every call into the device object); the default.
  virtual std::unique_ptr<IDeviceRef> TakeDeviceRefOf(const SJyxGuid& id, bool* connected, bool* known);
};
