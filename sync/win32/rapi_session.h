#pragma once
// The Remote API's COM objects behind the window-free device seam
// (sync/device_session.h): a session, and a reference to a device object.

#include <memory>

#include "platform/rapi/rapi.h"
#include "sync/device_info.h"
#include "sync/device_session.h"

// Our GUID record from the system's, and back (the same 16 bytes).
SJyxGuid ToJyxGuid(const GUID& guid);
GUID ToSystemGuid(const SJyxGuid& guid);

// A FILETIME as the seam's 64-bit number, and back.
inline uint64_t ToFileTime64(const FILETIME& time) {
  return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME ToFileTimeStruct(uint64_t time) {
  FILETIME result;
  result.dwLowDateTime = DWORD(time);
  result.dwHighDateTime = DWORD(time >> 32);
  return result;
}

// The fields a Win32 and a device directory entry share: attributes, the
// three times and the 64-bit size.
template <class FindData>
void CopyFindDataTimesAndSize(const FindData& from, SFileFindData* to) {
  to->attributes = from.dwFileAttributes;
  to->creationTime = ToFileTime64(from.ftCreationTime);
  to->lastAccessTime = ToFileTime64(from.ftLastAccessTime);
  to->lastWriteTime = ToFileTime64(from.ftLastWriteTime);
  to->size = (uint64_t(from.nFileSizeHigh) << 32) | from.nFileSizeLow;
}

// Text of a BSTR up to its first NUL within its length; null gives empty.
CString FromBstr(BSTR text);

// An initialised IRAPISession. Takes over one reference to session and adds
// one to its device (may be null), which it keeps while the session lives,
// so that a notice releasing the device link's reference meanwhile never
// leaves the session without its device; the destructor calls CeRapiUninit
// and releases both.
class CRapiSession : public IDeviceSession {
 public:
  CRapiSession(IRAPISession* session, IRAPIDevice* device);
  ~CRapiSession() override;
  CRapiSession(const CRapiSession&) = delete;
  CRapiSession& operator=(const CRapiSession&) = delete;

  uint32_t CeGetLastError() override;
  long CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) override;
  long CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data, uint32_t* size) override;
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
  uint32_t CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) override;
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
  IRAPISession* m_session;
  IRAPIDevice* m_device;
};

// A reference to an IRAPIDevice. Takes over one reference, released by the
// destructor.
class CRapiDeviceRef : public IDeviceRef {
 public:
  explicit CRapiDeviceRef(IRAPIDevice* device) : m_device(device) {}
  ~CRapiDeviceRef() override;
  CRapiDeviceRef(const CRapiDeviceRef&) = delete;
  CRapiDeviceRef& operator=(const CRapiDeviceRef&) = delete;

  int GetConnectionStatus() override;
  bool GetIdentity(CDeviceInfo& out) override;
  std::unique_ptr<IDeviceSession> OpenSession() override;

 private:
  IRAPIDevice* m_device;
};

// The device's identity (RAPI_DEVICEINFO) into out, the two strings freed.
// False, out as it was, when the call fails or device is null.
bool ReadRapiDeviceIdentity(IRAPIDevice* device, CDeviceInfo& out);

// A new session on device with its CeRapiInit done (the caller releases it);
// null when either step fails.
IRAPISession* OpenRapiSession(IRAPIDevice* device);
