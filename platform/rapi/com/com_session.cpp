// IRAPISession over a session of the device host: the Win32 types of rapi.h
// turned into the device's numbers and back.

#include <new>

#include "platform/rapi/com/com_objects.h"

namespace {

// Implements the session interface by passing each method to the ISimSession it owns, turning
// strings, keys, handles and times into the device's form on the way in and back on the way out.
// Optional results are mostly fetched into locals, with a null passed on where the caller gave
// none, and copied out afterwards. Parameters left unnamed in a signature, such as security
// attributes, have no effect. Registry calls return the device's status as an error code, file
// calls a BOOL, number or handle.
const char16_t* Text(LPCWSTR text) {
  return reinterpret_cast<const char16_t*>(text);
}

void FillFindData(const SSimFindData& entry, LPCE_FIND_DATA out) {
  out->dwFileAttributes = entry.attributes;
  out->ftCreationTime = HostTime(entry.creationTime);
  out->ftLastAccessTime = HostTime(entry.lastAccessTime);
  out->ftLastWriteTime = HostTime(entry.lastWriteTime);
  // The 64-bit size is split in two: 0x100000005 gives 1 in the high part and 5 in the low part.
  out->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(entry.size);
  out->dwOID = entry.oid;
  // Leaves room for the terminating zero. With MAX_PATH at 260, a name of 300 characters is cut to
  // 259 and the zero goes to index 259; a shorter name is copied whole.
  const size_t length = entry.name.size() < MAX_PATH ? entry.name.size() : MAX_PATH - 1;
  for (size_t i = 0; i < length; ++i) out->cFileName[i] = static_cast<WCHAR>(entry.name[i]);
  out->cFileName[length] = 0;
}

// Owns the session, so the last Release ends both. It holds no other state and takes no lock of
// its own.
class CRapiSession : public CComBase<IRAPISession> {
 public:
  explicit CRapiSession(std::unique_ptr<ISimSession> session)
      : CComBase(IID_IRAPISession), m_s(std::move(session)) {}

  HRESULT STDMETHODCALLTYPE CeRapiInit() override { return static_cast<HRESULT>(m_s->CeRapiInit()); }
  HRESULT STDMETHODCALLTYPE CeRapiUninit() override { return static_cast<HRESULT>(m_s->CeRapiUninit()); }
  // The error belongs to the device's session; the GetLastError of Windows does not tell how these
  // calls went.
  DWORD STDMETHODCALLTYPE CeGetLastError() override { return m_s->CeGetLastError(); }

  LONG STDMETHODCALLTYPE CeRegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) override {
    // Checked before the device is asked, so that no key is opened which the caller would have no
    // means to close.
    if (!result) return ERROR_INVALID_PARAMETER;
    uint32_t opened = 0;
    const uint32_t status = m_s->CeRegOpenKeyEx(DeviceKey(key), Text(subKey), &opened);
    *result = status == ERROR_SUCCESS ? HostKey(opened) : nullptr;
    return static_cast<LONG>(status);
  }
  LONG STDMETHODCALLTYPE CeRegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                                          LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) override {
    if (!result) return ERROR_INVALID_PARAMETER;
    uint32_t opened = 0, how = 0;
    const uint32_t status = m_s->CeRegCreateKeyEx(DeviceKey(key), Text(subKey), &opened, &how);
    *result = status == ERROR_SUCCESS ? HostKey(opened) : nullptr;
    // On failure the caller's disposition keeps its old value, while the key above is set to null.
    if (disposition && status == ERROR_SUCCESS) *disposition = how;
    return static_cast<LONG>(status);
  }
  LONG STDMETHODCALLTYPE CeRegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                                           LPDWORD size) override {
    // The size works both ways: it enters as the room in the caller's buffer and leaves as the
    // size the device reports. Without a size pointer the device is given null as well.
    uint32_t valueType = 0, valueSize = size ? *size : 0;
    const uint32_t status = m_s->CeRegQueryValueEx(DeviceKey(key), Text(name), type ? &valueType : nullptr,
                                                   data, size ? &valueSize : nullptr);
    // ERROR_MORE_DATA also passes back type and size, so a caller whose buffer was too small can
    // make a larger one and ask again. Any other error leaves both untouched.
    if (type && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) *type = valueType;
    if (size && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) *size = valueSize;
    return static_cast<LONG>(status);
  }
  LONG STDMETHODCALLTYPE CeRegSetValueEx(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                                         DWORD size) override {
    return static_cast<LONG>(m_s->CeRegSetValueEx(DeviceKey(key), Text(name), type, data, size));
  }
  LONG STDMETHODCALLTYPE CeRegDeleteValue(HKEY key, LPCWSTR name) override {
    return static_cast<LONG>(m_s->CeRegDeleteValue(DeviceKey(key), Text(name)));
  }
  LONG STDMETHODCALLTYPE CeRegCloseKey(HKEY key) override {
    return static_cast<LONG>(m_s->CeRegCloseKey(DeviceKey(key)));
  }

  DWORD STDMETHODCALLTYPE CeGetTempPath(DWORD length, LPWSTR buffer) override {
    return m_s->CeGetTempPath(length, reinterpret_cast<char16_t*>(buffer));
  }
  DWORD STDMETHODCALLTYPE CeGetFileAttributes(LPCWSTR path) override {
    return m_s->CeGetFileAttributes(Text(path));
  }
  HANDLE STDMETHODCALLTYPE CeFindFirstFile(LPCWSTR pattern, LPCE_FIND_DATA data) override {
    SSimFindData entry;
    const uint32_t handle = m_s->CeFindFirstFile(Text(pattern), data ? &entry : nullptr);
    if (handle != kSimInvalidValue) FillFindData(entry, data);
    return HostHandle(handle);
  }
  BOOL STDMETHODCALLTYPE CeFindNextFile(HANDLE find, LPCE_FIND_DATA data) override {
    SSimFindData entry;
    const bool ok = m_s->CeFindNextFile(DeviceHandle(find), data ? &entry : nullptr);
    // The entry is converted only on success; when the search ends, the caller's record still
    // holds the previous file.
    if (ok) FillFindData(entry, data);
    return ok;
  }
  BOOL STDMETHODCALLTYPE CeFindClose(HANDLE find) override { return m_s->CeFindClose(DeviceHandle(find)); }
  HANDLE STDMETHODCALLTYPE CeCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                                        DWORD disposition, DWORD attributes, HANDLE) override {
    return HostHandle(m_s->CeCreateFile(Text(path), access, share, disposition, attributes));
  }
  BOOL STDMETHODCALLTYPE CeReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done,
                                    LPOVERLAPPED overlapped) override {
    // Refused before the device is called, so the caller's byte count is not written.
    if (overlapped) return FALSE;  // the device has no overlapped files
    uint32_t got = 0;
    const bool ok = m_s->CeReadFile(DeviceHandle(file), buffer, count, done ? &got : nullptr);
    // Written on failure too; the count starts at 0, so it stays 0 unless the session reports some
    // bytes.
    if (done) *done = got;
    return ok;
  }
  BOOL STDMETHODCALLTYPE CeWriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD done,
                                     LPOVERLAPPED overlapped) override {
    if (overlapped) return FALSE;
    uint32_t put = 0;
    const bool ok = m_s->CeWriteFile(DeviceHandle(file), data, count, done ? &put : nullptr);
    if (done) *done = put;
    return ok;
  }
  DWORD STDMETHODCALLTYPE CeSetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method) override {
    // The high half goes in as part of the distance and comes out as part of the new position.
    // Null must stay null and not become a zero: by the Win32 rule a low part of -1 with no high
    // part means one byte back, but with a high part of 0 it means 4294967295 bytes forward.
    int32_t distanceHigh = high ? *high : 0;
    const uint32_t result =
        m_s->CeSetFilePointer(DeviceHandle(file), low, high ? &distanceHigh : nullptr, method);
    if (high) *high = distanceHigh;
    return result;
  }
  DWORD STDMETHODCALLTYPE CeGetFileSize(HANDLE file, LPDWORD high) override {
    // The high half is fetched even when the caller did not ask for it, and is then dropped.
    uint32_t sizeHigh = 0;
    const uint32_t low = m_s->CeGetFileSize(DeviceHandle(file), &sizeHigh);
    if (high) *high = sizeHigh;
    return low;
  }
  BOOL STDMETHODCALLTYPE CeGetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access,
                                       LPFILETIME write) override {
    uint64_t c = 0, a = 0, w = 0;
    // Just the times the caller wants are requested, and below they are copied out only when the
    // call succeeded.
    const bool ok = m_s->CeGetFileTime(DeviceHandle(file), creation ? &c : nullptr, access ? &a : nullptr,
                                       write ? &w : nullptr);
    if (ok && creation) *creation = HostTime(c);
    if (ok && access) *access = HostTime(a);
    if (ok && write) *write = HostTime(w);
    return ok;
  }
  BOOL STDMETHODCALLTYPE CeSetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                                       const FILETIME* write) override {
    // The zeros only fill the locals: for a time the caller left out, the device gets a null
    // pointer and not a time of zero. In Win32 such a null means that the time stays as it is.
    const uint64_t c = creation ? DeviceTime(*creation) : 0;
    const uint64_t a = access ? DeviceTime(*access) : 0;
    const uint64_t w = write ? DeviceTime(*write) : 0;
    return m_s->CeSetFileTime(DeviceHandle(file), creation ? &c : nullptr, access ? &a : nullptr,
                              write ? &w : nullptr);
  }
  BOOL STDMETHODCALLTYPE CeCloseHandle(HANDLE handle) override {
    return m_s->CeCloseHandle(DeviceHandle(handle));
  }
  BOOL STDMETHODCALLTYPE CeSetEndOfFile(HANDLE file) override {
    return m_s->CeSetEndOfFile(DeviceHandle(file));
  }
  BOOL STDMETHODCALLTYPE CeDeleteFile(LPCWSTR path) override { return m_s->CeDeleteFile(Text(path)); }
  BOOL STDMETHODCALLTYPE CeCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES) override {
    return m_s->CeCreateDirectory(Text(path));
  }
  BOOL STDMETHODCALLTYPE CeMoveFile(LPCWSTR from, LPCWSTR to) override {
    return m_s->CeMoveFile(Text(from), Text(to));
  }
  // Only the application and the command line reach the device. Inheritance, creation flags,
  // environment, working directory and startup information are ignored.
  BOOL STDMETHODCALLTYPE CeCreateProcess(LPCWSTR application, LPCWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                         LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                         LPPROCESS_INFORMATION information) override {
    SSimProcessInfo info;
    const bool ok = m_s->CeCreateProcess(Text(application), Text(commandLine), &info);
    // On failure the caller's structure is left as it was, so its handles must not be used unless
    // the call returned TRUE.
    if (ok && information) {
      // Process and thread are handles of the device, so they are to be closed with CeCloseHandle
      // of this session and not with CloseHandle of Windows.
      information->hProcess = HostHandle(info.process);
      information->hThread = HostHandle(info.thread);
      information->dwProcessId = info.processId;
      information->dwThreadId = info.threadId;
    }
    return ok;
  }

 private:
  std::unique_ptr<ISimSession> m_s;
};

}  // namespace

// Takes over the session in every case. If memory runs out it returns null and the session is
// destroyed with the parameter, so the caller has nothing to clean up. The new object starts with
// one reference, which belongs to the caller.
IRAPISession* NewRapiSession(std::unique_ptr<ISimSession> session) {
  return new (std::nothrow) CRapiSession(std::move(session));
}
