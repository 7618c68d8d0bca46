// Desktop files through Win32.

#include "sync/win32/desktop_files_win32.h"

#include <windows.h>

#include <new>

#include "foundation/sys/win32/wide.h"
#include "sync/folder_scans.h"
#include "sync/move_aside.h"
#include "sync/win32/rapi_session.h"

namespace {

// The error of the calling thread's last desktop call that can fail, 0 after
// one that succeeded.
thread_local DWORD t_lastError = 0;

// Notes how a call ended and passes its result on.
bool Note(bool ok) {
  // Has to run straight after the Win32 call, before anything else can change the thread's last
  // error.
  t_lastError = ok ? 0 : GetLastError();
  // A failure that left no code still gets one, because LastErrorText reads 0 as success and would
  // return an empty text.
  if (!ok && t_lastError == 0) t_lastError = ERROR_GEN_FAILURE;
  return ok;
}

// Owns the handle it is given and closes it once, in the destructor. Copying is deleted because
// two copies would close the same handle.
class CWin32DesktopFile : public IDesktopFile {
 public:
  explicit CWin32DesktopFile(HANDLE file) : m_file(file) {}
  ~CWin32DesktopFile() override { CloseHandle(m_file); }
  CWin32DesktopFile(const CWin32DesktopFile&) = delete;
  CWin32DesktopFile& operator=(const CWin32DesktopFile&) = delete;

  // At the end of the file ReadFile succeeds with 0 bytes, so true with *done == 0 means the end,
  // not an error. *done is set on failure too.
  bool Read(void* buffer, uint32_t size, uint32_t* done) override {
    DWORD got = 0;
    const BOOL ok = ReadFile(m_file, buffer, size, &got, nullptr);
    *done = got;
    return Note(ok != FALSE);
  }
  bool Write(const void* data, uint32_t size, uint32_t* done) override {
    DWORD written = 0;
    const BOOL ok = WriteFile(m_file, data, size, &written, nullptr);
    *done = written;
    return Note(ok != FALSE);
  }
  // The offset counts from the start of the file. A position past the end is accepted and does not
  // by itself make the file longer.
  bool Seek(uint64_t offset) override {
    LARGE_INTEGER distance;
    distance.QuadPart = LONGLONG(offset);
    return Note(SetFilePointerEx(m_file, distance, nullptr, FILE_BEGIN) != FALSE);
  }
  bool GetSize(uint64_t* size) override {
    LARGE_INTEGER value;
    if (!Note(GetFileSizeEx(m_file, &value) != FALSE)) return false;
    *size = uint64_t(value.QuadPart);
    return true;
  }
  // Each pointer may be null when the caller does not want that time. On failure none of them is
  // written.
  bool GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override {
    FILETIME times[3];
    if (!Note(GetFileTime(m_file, &times[0], &times[1], &times[2]) != FALSE)) return false;
    if (creation) *creation = ToFileTime64(times[0]);
    if (lastAccess) *lastAccess = ToFileTime64(times[1]);
    if (lastWrite) *lastWrite = ToFileTime64(times[2]);
    return true;
  }
  // A null pointer leaves that time of the file as it is. The 0 put into the array for it is only
  // a filler, since SetFileTime then gets nullptr in its place.
  bool SetTimes(const uint64_t* creation, const uint64_t* lastAccess, const uint64_t* lastWrite) override {
    const FILETIME times[3] = {ToFileTimeStruct(creation ? *creation : 0),
                               ToFileTimeStruct(lastAccess ? *lastAccess : 0),
                               ToFileTimeStruct(lastWrite ? *lastWrite : 0)};
    return Note(SetFileTime(m_file, creation ? &times[0] : nullptr, lastAccess ? &times[1] : nullptr,
                            lastWrite ? &times[2] : nullptr) != FALSE);
  }
  // Cuts or extends the file at the current position, so a Seek to the wanted size comes first.
  // The :: picks the Win32 function; without it the method would call itself.
  bool SetEndOfFile() override { return Note(::SetEndOfFile(m_file) != FALSE); }

 private:
  HANDLE m_file;
};

// Takes over the handle: the returned object closes it, or this function does when the object
// cannot be allocated. An invalid handle gives null with the error noted, so it must come directly
// from CreateFileW.
std::unique_ptr<IDesktopFile> Wrap(HANDLE file) {
  if (!Note(file != INVALID_HANDLE_VALUE)) return nullptr;
  std::unique_ptr<IDesktopFile> wrapped(new (std::nothrow) CWin32DesktopFile(file));
  if (!wrapped) CloseHandle(file);
  return wrapped;
}

void CopyFindData(const WIN32_FIND_DATAW& from, SFileFindData* to) {
  *to = SFileFindData();
  CopyFindDataTimesAndSize(from, to);
  to->name = U(from.cFileName);
}

// 2001-02-03 04:05:06.789 UTC: odd seconds and milliseconds, far from any
// time a file gets by itself.
constexpr uint64_t kProbeCreationTime = 0x01C08D967E2D6950ull;

}  // namespace

// Others may read the file meanwhile, but opening fails while someone holds it open for writing,
// and nobody can start writing until the object is gone.
std::unique_ptr<IDesktopFile> CWin32DesktopFiles::OpenRead(const CString& path) {
  return Wrap(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
}

std::unique_ptr<IDesktopFile> CWin32DesktopFiles::OpenAlways(const CString& path, bool* existed) {
  // OPEN_ALWAYS succeeds either way; only the last error tells an opened file
  // (ERROR_ALREADY_EXISTS) from a new one. It is read here, before later calls can replace it.
  const HANDLE file =
      CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  *existed = file != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
  return Wrap(file);
}

// CREATE_NEW fails when the name is taken, so an existing file is never overwritten.
std::unique_ptr<IDesktopFile> CWin32DesktopFiles::CreateNew(const CString& path) {
  return Wrap(CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// True for folders as well as files.
bool CWin32DesktopFiles::Exists(const CString& path) {
  return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

// MoveFileW does not replace an existing target; the call then fails and both files stay.
bool CWin32DesktopFiles::Move(const CString& from, const CString& to) {
  return Note(MoveFileW(W(from), W(to)) != FALSE);
}

bool CWin32DesktopFiles::Find(const CString& path, SFileFindData* out) {
  // FindFirstFileW would treat these as a pattern and return the first match.
  if (path.Find(u'*') >= 0 || path.Find(u'?') >= 0) return false;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(W(path), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  CopyFindData(data, out);
  return true;
}

// Subfolders are listed along with files. out is emptied first, so it holds nothing when the
// folder cannot be opened.
bool CWin32DesktopFiles::ListFolder(const CString& folder, std::vector<SFileFindData>& out) {
  out.clear();
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(W(folder + u"\\*.*"), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  // FindFirstFileW has already delivered the first entry, so the body runs before the next one is
  // asked for.
  do {
    SFileFindData entry;
    CopyFindData(data, &entry);
    if (entry.name != u"." && entry.name != u"..") out.push_back(entry);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

bool CWin32DesktopFiles::KeepsCreationTime(const CString& folder) {
  CString probe;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Only a name that is taken leads to another try. If process 1234 finds numbers 0 and 1 in use,
  // the probe becomes ~QorSyncTimeCheck1234_2.tmp. Any other error, or 100 taken names, ends with
  // true.
  for (int i = 0; i < 100 && file == INVALID_HANDLE_VALUE; ++i) {
    probe.Format(u"%s\\~QorSyncTimeCheck%lu_%d.tmp", folder.GetString(), GetCurrentProcessId(), i);
    file = CreateFileW(W(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return true;
  }
  if (file == INVALID_HANDLE_VALUE) return true;
  const FILETIME set = ToFileTimeStruct(kProbeCreationTime);
  const bool setOk = SetFileTime(file, &set, nullptr, nullptr) != FALSE;
  // The file was opened without sharing, so the second handle below can be opened only after this
  // one is closed.
  CloseHandle(file);
  FILETIME read{};
  bool readOk = false;
  // A second handle reads what the volume kept, not what the first held.
  const HANDLE check = CreateFileW(W(probe), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (check != INVALID_HANDLE_VALUE) {
    readOk = GetFileTime(check, &read, nullptr, nullptr) != FALSE;
    CloseHandle(check);
  }
  DeleteFileW(W(probe));
  // Setting, reading back and comparing must all succeed; one failure counts as a creation time
  // not kept.
  return setOk && readOk && IsSameCreationTime(ToFileTime64(read), kProbeCreationTime);
}

CString CWin32DesktopFiles::LastErrorText() {
  return t_lastError ? SystemErrorText(t_lastError) : CString();
}

// Never empty: a code the system has no text for, say 99999, gives "Error 99999."
CString SystemErrorText(DWORD error) {
  CString result = SystemErrorWords(error);
  if (result.IsEmpty()) result.Format(u"Error %lu.", static_cast<unsigned long>(error));
  return result;
}

CString SystemErrorWords(DWORD error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text and stores its address in
  // text, hence the cast of &text and the LocalFree below. IGNORE_INSERTS keeps placeholders such
  // as %1 as they stand, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  CString result;
  if (length && text) {
    // The system's text ends with a line break.
    DWORD used = length;
    while (used > 0 && (text[used - 1] == L'\r' || text[used - 1] == L'\n' || text[used - 1] == L' ')) --used;
    // For "Access is denied." with its line break, length is 19 and used ends at 17.
    result = CString(U(text), int(used));
  }
  if (text) LocalFree(text);
  return result;
}

// Made on the first call and shared by all callers. The class adds no fields; the last error is
// kept per thread.
CWin32DesktopFiles& GetWin32DesktopFiles() {
  static CWin32DesktopFiles files;
  return files;
}

// Calls the overload that takes the files object, not itself.
bool MoveFileAside(const CString& path) {
  return MoveFileAside(GetWin32DesktopFiles(), path);
}

void ScanLocalFolder(CLocalFilesArray& files, CJyxLock& lock, const CString& folder) {
  ScanLocalFolder(GetWin32DesktopFiles(), files, lock, folder);
}
