// The file handle on Win32: a HANDLE from CreateFileW.

#include "foundation/sys/file.h"

#include "foundation/sys/win32/long_path.h"
#include "foundation/sys/win32/win32_util.h"

namespace {

// Wraps one synchronous Win32 file handle, kept as an integer in which -1 means closed. The three
// ways to open share OpenWith, which differs only in access and disposition. Read, Write, Seek and
// GetSize need an open handle and leave their outcome in lastError_, while ReadAt reports through
// its own argument. The object owns the handle: moving passes it on, and destruction closes it.
enum { kModeRead, kModeCreate, kModeReadWrite };

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

CJyxFile::~CJyxFile() { Close(); }

CJyxFile::CJyxFile(CJyxFile&& other) noexcept : handle_(other.handle_), lastError_(other.lastError_) {
  // The source must give up the handle, or its destructor would close the one now owned here.
  other.handle_ = -1;
}

CJyxFile& CJyxFile::operator=(CJyxFile&& other) noexcept {
  // Without this test a self-move would close the handle and then keep its stale value.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    lastError_ = other.lastError_;
    other.handle_ = -1;
  }
  return *this;
}

bool CJyxFile::IsOpen() const { return handle_ != -1; }

bool CJyxFile::Fail(EJyxSysError code) {
  lastError_ = code;
  return false;
}

bool CJyxFile::OpenWith(const char16_t* path, int mode) {
  // The old file is closed before the new path is even checked, so a failed open leaves the object
  // closed, not on its former file.
  Close();
  EJyxSysError error = EJyxSysError::Ok;
  if (!jyx_win32::CheckPath(path, &error)) return Fail(error);
  const DWORD access = mode == kModeRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = FILE_SHARE_READ;  // others may read, as on POSIX
  // CREATE_ALWAYS empties a file that already exists; OPEN_EXISTING fails when there is none.
  const DWORD disposition = mode == kModeCreate ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = CreateFileW(jyx_win32::CSysPath(path).Get(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(jyx_win32::ErrorFromCode(GetLastError()));
  handle_ = reinterpret_cast<intptr_t>(h);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::OpenRead(const char16_t* path) { return OpenWith(path, kModeRead); }
bool CJyxFile::Create(const char16_t* path) { return OpenWith(path, kModeCreate); }
bool CJyxFile::OpenReadWrite(const char16_t* path) { return OpenWith(path, kModeReadWrite); }

bool CJyxFile::Read(void* buffer, uint32_t size, uint32_t* done) {
  // The count is cleared first and updated after each piece, so a read that fails midway still
  // tells how many bytes arrived.
  if (done) *done = 0;
  if (!IsOpen() || !done || (!buffer && size)) return Fail(EJyxSysError::Other);
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  while (total < size) {
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle_), p + total, size - total, &n, nullptr)) {
      return Fail(jyx_win32::ErrorFromCode(GetLastError()));
    }
    // Zero bytes mean the end of the file, which counts as success; the caller recognises it by
    // done being less than size.
    if (n == 0) break;
    total += n;
    *done = total;
  }
  lastError_ = EJyxSysError::Ok;
  return true;
}

// Being const, this leaves lastError_ alone. It loops like Read, but names the position of each
// piece itself.
bool CJyxFile::ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* done, EJyxSysError* error) const {
  if (done) *done = 0;
  if (!IsOpen() || !done || (!buffer && size)) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  while (total < size) {
    // On a handle opened without FILE_FLAG_OVERLAPPED the read is
    // synchronous and starts at the offset given here.
    OVERLAPPED at = {};
    const uint64_t from = offset + total;
    // The 64-bit position is passed in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = DWORD(from);
    at.OffsetHigh = DWORD(from >> 32);
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle_), p + total, size - total, &n, &at)) {
      const DWORD code = GetLastError();
      // A read given an explicit offset at or past the end fails with this code instead of
      // returning zero bytes, so it is turned into the normal end of file.
      if (code == ERROR_HANDLE_EOF) break;
      JyxSetSysError(error, jyx_win32::ErrorFromCode(code));
      return false;
    }
    if (n == 0) break;
    total += n;
    *done = total;
  }
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}

bool CJyxFile::Write(const void* data, uint32_t size) {
  if (!IsOpen() || (!data && size)) return Fail(EJyxSysError::Other);
  DWORD written = 0;
  if (!WriteFile(AsHandle(handle_), data, size, &written, nullptr)) {
    return Fail(jyx_win32::ErrorFromCode(GetLastError()));
  }
  // The call can succeed with fewer bytes than asked; that is reported as a full disk.
  if (written != size) return Fail(EJyxSysError::DiskFull);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::Seek(int64_t offset, EJyxSeekOrigin origin, uint64_t* position) {
  if (!IsOpen()) return Fail(EJyxSysError::Other);
  const DWORD method = origin == EJyxSeekOrigin::Begin     ? FILE_BEGIN
                       : origin == EJyxSeekOrigin::Current ? FILE_CURRENT
                                                           : FILE_END;
  LARGE_INTEGER distance;
  // The distance is signed: in a file of 100 bytes, -10 from the end lands at 90.
  distance.QuadPart = offset;
  LARGE_INTEGER result;
  result.QuadPart = 0;
  if (!SetFilePointerEx(AsHandle(handle_), distance, &result, method)) {
    return Fail(jyx_win32::ErrorFromCode(GetLastError()));
  }
  if (position) *position = uint64_t(result.QuadPart);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::GetSize(uint64_t* size) {
  if (!IsOpen() || !size) return Fail(EJyxSysError::Other);
  LARGE_INTEGER result;
  if (!GetFileSizeEx(AsHandle(handle_), &result)) return Fail(jyx_win32::ErrorFromCode(GetLastError()));
  *size = uint64_t(result.QuadPart);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::Close() {
  // Closing a closed object succeeds and keeps lastError_, so an earlier failure can still be
  // read.
  if (!IsOpen()) return true;
  HANDLE h = AsHandle(handle_);
  // Forgotten before CloseHandle so that even a failed close is not tried again on the same handle
  // by the destructor.
  handle_ = -1;
  if (!CloseHandle(h)) return Fail(jyx_win32::ErrorFromCode(GetLastError()));
  lastError_ = EJyxSysError::Ok;
  return true;
}
