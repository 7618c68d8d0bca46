// The Remote API's COM objects behind the window-free device seam.

#include "sync/win32/rapi_session.h"

#include <cstring>
#include <new>

#include "foundation/sys/win32/wide.h"

namespace {

// Carries the plain-typed session and device interfaces over to the Remote API's COM objects, so
// that callers handle no HANDLE, HKEY, FILETIME or BSTR. OpenRapiSession creates and initialises a
// session, CRapiDeviceRef::OpenSession wraps it, and the wrapper's methods convert arguments,
// forward the call on that one session and convert the results back. A successful CeRapiInit is
// paired with one CeRapiUninit before the session's release. Most failures come back as a bare
// false or number; the reason is asked separately through CeGetLastError.
HANDLE ToHandle(DeviceHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

DeviceHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<DeviceHandle>(handle);
}

HKEY ToKey(uintptr_t key) {
  return reinterpret_cast<HKEY>(key);
}

void CopyFindData(const CE_FIND_DATA& from, SFileFindData* to) {
  CopyFindDataTimesAndSize(from, to);
  to->oid = from.dwOID;
  // The device's name is data: taken up to its terminator, never past the
  // field.
  int length = 0;
  while (length < MAX_PATH && from.cFileName[length] != 0) ++length;
  // The length is given explicitly, so a field filled to MAX_PATH characters without a terminator
  // still yields a whole name.
  to->name = CString(U(from.cFileName), length);
}

}  // namespace

SJyxGuid ToJyxGuid(const GUID& guid) {
  SJyxGuid result;
  result.Data1 = guid.Data1;
  result.Data2 = guid.Data2;
  result.Data3 = guid.Data3;
  std::memcpy(result.Data4, guid.Data4, sizeof(result.Data4));
  return result;
}

GUID ToSystemGuid(const SJyxGuid& guid) {
  GUID result;
  result.Data1 = guid.Data1;
  result.Data2 = guid.Data2;
  result.Data3 = guid.Data3;
  std::memcpy(result.Data4, guid.Data4, sizeof(result.Data4));
  return result;
}

CString FromBstr(BSTR text) {
  if (!text) return CString();
  const int length = int(SysStringLen(text));
  // A BSTR carries its own length and may hold NULs inside: for "ab", NUL, "cd" the length is 5
  // and the result is "ab".
  int used = 0;
  while (used < length && text[used] != 0) ++used;
  return CString(U(text), used);
}

CRapiSession::CRapiSession(IRAPISession* session, IRAPIDevice* device)
    : m_session(session), m_device(device) {
  if (m_device) m_device->AddRef();
}

CRapiSession::~CRapiSession() {
  // The session must be ended while it is still referenced; the device goes last, so it outlives
  // the session made from it.
  m_session->CeRapiUninit();
  m_session->Release();
  if (m_device) m_device->Release();
}

uint32_t CRapiSession::CeGetLastError() {
  return m_session->CeGetLastError();
}

// Another root is refused before *key is written. A call that reaches the device writes *key even
// when it fails, with null unless the call itself set a key.
long CRapiSession::CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) {
  HKEY opened = nullptr;
  // The tray program reads only the device's HKEY_LOCAL_MACHINE.
  if (root != kDeviceHkeyLocalMachine) return ERROR_INVALID_PARAMETER;
  const LONG result = m_session->CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, W(subKey), 0, 0, &opened);
  *key = reinterpret_cast<uintptr_t>(opened);
  return result;
}

long CRapiSession::CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                     uint32_t* size) {
  DWORD valueType = 0;
  // Goes in as the room in data, in bytes, and comes back as the size the device reports. Locals
  // are needed because DWORD and uint32_t are different types, whose pointers do not convert. Both
  // outputs are written on failure too, so the result must be checked first.
  DWORD valueSize = size ? *size : 0;
  const LONG result = m_session->CeRegQueryValueEx(ToKey(key), W(name), nullptr, &valueType, data,
                                                   size ? &valueSize : nullptr);
  if (type) *type = valueType;
  if (size) *size = valueSize;
  return result;
}

long CRapiSession::CeRegDeleteValue(uintptr_t key, const char16_t* name) {
  return m_session->CeRegDeleteValue(ToKey(key), W(name));
}

long CRapiSession::CeRegCloseKey(uintptr_t key) {
  return m_session->CeRegCloseKey(ToKey(key));
}

uint32_t CRapiSession::CeGetTempPath(uint32_t length, char16_t* buffer) {
  return m_session->CeGetTempPath(length, W(buffer));
}

uint32_t CRapiSession::CeGetFileAttributes(const char16_t* path) {
  return m_session->CeGetFileAttributes(W(path));
}

DeviceHandle CRapiSession::CeFindFirstFile(const char16_t* pattern, SFileFindData* data) {
  CE_FIND_DATA entry{};
  const HANDLE find = m_session->CeFindFirstFile(W(pattern), &entry);
  // Without a match data keeps its contents, and the caller gets INVALID_HANDLE_VALUE in converted
  // form, not zero.
  if (find != INVALID_HANDLE_VALUE) CopyFindData(entry, data);
  return FromHandle(find);
}

bool CRapiSession::CeFindNextFile(DeviceHandle find, SFileFindData* data) {
  CE_FIND_DATA entry{};
  // False stands for the end of the list as well as for a failure; only CeGetLastError tells them
  // apart.
  if (!m_session->CeFindNextFile(ToHandle(find), &entry)) return false;
  CopyFindData(entry, data);
  return true;
}

bool CRapiSession::CeFindClose(DeviceHandle find) {
  return m_session->CeFindClose(ToHandle(find)) != FALSE;
}

DeviceHandle CRapiSession::CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                                        uint32_t attributes) {
  return FromHandle(m_session->CeCreateFile(W(path), access, share, nullptr, disposition, attributes, nullptr));
}

bool CRapiSession::CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) {
  DWORD got = 0;
  // The count is handed back whether or not the read succeeded, and done must not be null. Success
  // with a count of 0 means the end of the file.
  const BOOL ok = m_session->CeReadFile(ToHandle(file), buffer, count, &got, nullptr);
  *done = got;
  return ok != FALSE;
}

bool CRapiSession::CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) {
  DWORD written = 0;
  const BOOL ok = m_session->CeWriteFile(ToHandle(file), data, count, &written, nullptr);
  *done = written;
  return ok != FALSE;
}

uint32_t CRapiSession::CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                                        uint32_t method) {
  // A missing high part must stay a null pointer: distanceLow is then a signed 32-bit distance, so
  // -1 moves back one byte. With a high part of 0 the same bits would mean 4294967295 bytes
  // forward.
  LONG high = distanceHigh ? *distanceHigh : 0;
  const DWORD low = m_session->CeSetFilePointer(ToHandle(file), distanceLow, distanceHigh ? &high : nullptr, method);
  if (distanceHigh) *distanceHigh = high;
  return low;
}

uint32_t CRapiSession::CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) {
  DWORD high = 0;
  // For a file of 4294967296 bytes low is 0 and high is 1, so a caller that passes no sizeHigh
  // sees only the low half.
  const DWORD low = m_session->CeGetFileSize(ToHandle(file), &high);
  if (sizeHigh) *sizeHigh = high;
  return low;
}

bool CRapiSession::CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) {
  FILETIME times[3] = {};
  // All three times are fetched whatever the caller wants; a failure returns before any output is
  // written.
  if (!m_session->CeGetFileTime(ToHandle(file), &times[0], &times[1], &times[2])) return false;
  if (creation) *creation = ToFileTime64(times[0]);
  if (lastAccess) *lastAccess = ToFileTime64(times[1]);
  if (lastWrite) *lastWrite = ToFileTime64(times[2]);
  return true;
}

bool CRapiSession::CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                                 const uint64_t* lastWrite) {
  // The 0 put in for an absent time never reaches the device: its pointer is passed as null below,
  // which leaves that time of the file unchanged.
  FILETIME times[3] = {ToFileTimeStruct(creation ? *creation : 0), ToFileTimeStruct(lastAccess ? *lastAccess : 0),
                       ToFileTimeStruct(lastWrite ? *lastWrite : 0)};
  return m_session->CeSetFileTime(ToHandle(file), creation ? &times[0] : nullptr, lastAccess ? &times[1] : nullptr,
                                  lastWrite ? &times[2] : nullptr) != FALSE;
}

bool CRapiSession::CeSetEndOfFile(DeviceHandle file) {
  return m_session->CeSetEndOfFile(ToHandle(file)) != FALSE;
}

bool CRapiSession::CeCloseHandle(DeviceHandle handle) {
  return m_session->CeCloseHandle(ToHandle(handle)) != FALSE;
}

bool CRapiSession::CeDeleteFile(const char16_t* path) {
  return m_session->CeDeleteFile(W(path)) != FALSE;
}

bool CRapiSession::CeCreateDirectory(const char16_t* path) {
  return m_session->CeCreateDirectory(W(path), nullptr) != FALSE;
}

bool CRapiSession::CeMoveFile(const char16_t* from, const char16_t* to) {
  return m_session->CeMoveFile(W(from), W(to)) != FALSE;
}

bool CRapiSession::CeCreateProcess(const char16_t* application, const char16_t* commandLine) {
  PROCESS_INFORMATION info{};
  if (!m_session->CeCreateProcess(W(application), W(commandLine), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  nullptr, &info)) {
    return false;
  }
  // The handles are the device's; nothing here waits on them.
  if (info.hThread) m_session->CeCloseHandle(info.hThread);
  // Closing the handles does not end the started program; it only gives up this side's hold on it.
  if (info.hProcess) m_session->CeCloseHandle(info.hProcess);
  return true;
}

CRapiDeviceRef::~CRapiDeviceRef() {
  m_device->Release();
}

int CRapiDeviceRef::GetConnectionStatus() {
  RAPI_DEVICESTATUS status = RAPI_DEVICE_DISCONNECTED;
  // A failed query answers 0, which does not count as connected, so callers need no separate error
  // path.
  if (FAILED(m_device->GetConnectionStatus(&status))) return 0;
  return int(status);
}

bool CRapiDeviceRef::GetIdentity(CDeviceInfo& out) {
  return ReadRapiDeviceIdentity(m_device, out);
}

std::unique_ptr<IDeviceSession> CRapiDeviceRef::OpenSession() {
  IRAPISession* session = OpenRapiSession(m_device);
  if (!session) return nullptr;
  // The wrapper takes over the session reference and adds its own to the device. If memory runs
  // out its constructor never runs, so the session is ended and released here by hand.
  std::unique_ptr<IDeviceSession> wrapped(new (std::nothrow) CRapiSession(session, m_device));
  if (!wrapped) {
    session->CeRapiUninit();
    session->Release();
  }
  return wrapped;
}

bool ReadRapiDeviceIdentity(IRAPIDevice* device, CDeviceInfo& out) {
  if (!device) return false;
  RAPI_DEVICEINFO info{};
  if (FAILED(device->GetDeviceInfo(&info))) return false;
  out.DeviceId = ToJyxGuid(info.DeviceId);
  out.VersionMajor = info.dwOsVersionMajor;
  out.VersionMinor = info.dwOsVersionMinor;
  out.Name = FromBstr(info.bstrName);
  out.Platform = FromBstr(info.bstrPlatform);
  // The strings belong to the caller of GetDeviceInfo and are freed only after FromBstr has copied
  // them; SysFreeString accepts null.
  SysFreeString(info.bstrName);
  SysFreeString(info.bstrPlatform);
  return true;
}

IRAPISession* OpenRapiSession(IRAPIDevice* device) {
  IRAPISession* session = nullptr;
  if (!device || FAILED(device->CreateSession(&session)) || !session) return nullptr;
  // A session whose start failed is only released: CeRapiUninit answers a successful CeRapiInit.
  if (FAILED(session->CeRapiInit())) {
    session->Release();
    return nullptr;
  }
  return session;
}
