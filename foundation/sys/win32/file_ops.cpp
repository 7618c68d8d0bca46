// Operations on paths on Win32: delete, move, folders, attributes, times.

#include <string>

#include "foundation/sys/file.h"
#include "foundation/sys/win32/long_path.h"
#include "foundation/sys/win32/win32_util.h"

using jyx_win32::CheckPath;
using jyx_win32::CSysPath;
using jyx_win32::FailWithLastError;

namespace {

// The first value with the top bit set. JyxSetFileTimes refuses it and everything above, which
// also keeps out the all-ones FILETIME that SetFileTime treats as an instruction and not as a
// time.
constexpr uint64_t kFirstInvalidTime = 0x8000000000000000ull;

bool Succeed(EJyxSysError* error) {
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Where the folders that may be created begin: after "C:\", after
// "\\server\share\" or after a leading "\".
size_t FirstCreatable(const std::u16string& path) {
  // "\\srv\share\a" gives 12, the index of "a", and "\\?\C:\Out" gives 7. With no second separator
  // after the first two units the result is the path's size, so JyxCreateFolderPath tries the
  // whole path once.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    int separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  // "C:\a" gives 3; "C:a", which is relative to the drive's current folder, gives 2.
  if (path.size() >= 2 && path[1] == u':') return IsSeparator(path.size() > 2 ? path[2] : 0) ? 3 : 2;
  return IsSeparator(path[0]) ? 1 : 0;
}

FILETIME ToFileTime(uint64_t value) {
  FILETIME ft;
  ft.dwLowDateTime = DWORD(value);
  ft.dwHighDateTime = DWORD(value >> 32);
  return ft;
}

// The cast comes before the shift because dwHighDateTime has only 32 bits, and shifting it by 32
// would be undefined.
uint64_t FromFileTime(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// A handle for reading or writing the times of a file or a folder.
HANDLE OpenForTimes(const char16_t* path, DWORD access) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Sharing everything lets the
  // open succeed beside handles that others hold for reading, writing or deleting.
  return CreateFileW(CSysPath(path).Get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool JyxDeleteFile(const char16_t* path, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  if (!DeleteFileW(CSysPath(path).Get())) return FailWithLastError(error);
  return Succeed(error);
}

bool JyxMoveFileReplace(const char16_t* from, const char16_t* to, EJyxSysError* error) {
  if (!CheckPath(from, error) || !CheckPath(to, error)) return false;
  const DWORD fromAttributes = GetFileAttributesW(CSysPath(from).Get());
  // A missing source falls through on purpose: MoveFileExW then fails and supplies the error.
  if (fromAttributes != INVALID_FILE_ATTRIBUTES && (fromAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      GetFileAttributesW(CSysPath(to).Get()) != INVALID_FILE_ATTRIBUTES) {
    // Some systems let a folder replace a file; a folder replaces nothing here.
    JyxSetSysError(error, EJyxSysError::AccessDenied);
    return false;
  }
  // Without MOVEFILE_COPY_ALLOWED a file is not moved to another volume; the call fails instead.
  if (!MoveFileExW(CSysPath(from).Get(), CSysPath(to).Get(), MOVEFILE_REPLACE_EXISTING))
    return FailWithLastError(error);
  return Succeed(error);
}

bool JyxCreateFolder(const char16_t* path, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  // Creates the last component only. A missing parent is reported as NotFound and a name already
  // taken as Exists.
  if (!CreateDirectoryW(CSysPath(path).Get(), nullptr)) return FailWithLastError(error);
  return Succeed(error);
}

bool JyxCreateFolderPath(const char16_t* path, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  const std::u16string whole(path);
  // Each pass that gets by the two tests below handles one prefix, parents first. "C:\a\b" starts
  // at 3, handles "C:\a" at i = 4 and the whole path at i = 6; going up to size() is what includes
  // a last component with no separator after it.
  for (size_t i = FirstCreatable(whole); i <= whole.size(); ++i) {
    if (i < whole.size() && !IsSeparator(whole[i])) continue;
    // In "C:\a\\b\" this skips i = 5 and i = 8. For a bare "C:\" the only pass ends here, so the
    // call succeeds without asking the system.
    if (i == 0 || IsSeparator(whole[i - 1])) continue;  // doubled or final separator
    const std::u16string prefix = whole.substr(0, i);
    const DWORD attributes = GetFileAttributesW(CSysPath(prefix.c_str()).Get());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // An existing folder is passed over, so repeating the call succeeds; a file in the way ends
      // it with Exists.
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      JyxSetSysError(error, EJyxSysError::Exists);
      return false;
    }
    // Another thread or process may create the same folder after the check above, so
    // ERROR_ALREADY_EXISTS is no failure here.
    if (!CreateDirectoryW(CSysPath(prefix.c_str()).Get(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return FailWithLastError(error);
    }
  }
  return Succeed(error);
}

bool JyxRemoveFolder(const char16_t* path, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  // RemoveDirectoryW takes only an empty folder; JyxRemoveTree is the call that deletes the
  // content too.
  if (!RemoveDirectoryW(CSysPath(path).Get())) return FailWithLastError(error);
  return Succeed(error);
}

bool JyxFileExists(const char16_t* path) {
  if (!CheckPath(path, nullptr)) return false;
  const DWORD attributes = GetFileAttributesW(CSysPath(path).Get());
  // Any failure to read the attributes, a refused access included, counts as no file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool JyxIsFolder(const char16_t* path) {
  if (!CheckPath(path, nullptr)) return false;
  const DWORD attributes = GetFileAttributesW(CSysPath(path).Get());
  // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit too, so without the first test a
  // missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool JyxGetFileAttributes(const char16_t* path, uint32_t* attributes, EJyxSysError* error) {
  if (!attributes) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  if (!CheckPath(path, error)) return false;
  const DWORD value = GetFileAttributesW(CSysPath(path).Get());
  // On failure *attributes keeps the caller's value.
  if (value == INVALID_FILE_ATTRIBUTES) return FailWithLastError(error);
  *attributes = value;
  return Succeed(error);
}

bool JyxSetFileAttributes(const char16_t* path, uint32_t attributes, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  if (!SetFileAttributesW(CSysPath(path).Get(), attributes)) return FailWithLastError(error);
  return Succeed(error);
}

bool JyxGetFileTimes(const char16_t* path, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite,
                     EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Reads all three times by path, with no handle to close. The outputs are written only after
  // this succeeds, and a null one is skipped.
  if (!GetFileAttributesExW(CSysPath(path).Get(), GetFileExInfoStandard, &data)) return FailWithLastError(error);
  if (creation) *creation = FromFileTime(data.ftCreationTime);
  if (lastAccess) *lastAccess = FromFileTime(data.ftLastAccessTime);
  if (lastWrite) *lastWrite = FromFileTime(data.ftLastWriteTime);
  return Succeed(error);
}

bool JyxSetFileTimes(const char16_t* path, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite, EJyxSysError* error) {
  if (!CheckPath(path, error)) return false;
  // All values are checked before the file is opened, so a bad one leaves all three times
  // unchanged.
  if ((creation && *creation >= kFirstInvalidTime) || (lastAccess && *lastAccess >= kFirstInvalidTime) ||
      (lastWrite && *lastWrite >= kFirstInvalidTime)) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  HANDLE h = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return FailWithLastError(error);
  const FILETIME c = ToFileTime(creation ? *creation : 0);
  const FILETIME a = ToFileTime(lastAccess ? *lastAccess : 0);
  const FILETIME w = ToFileTime(lastWrite ? *lastWrite : 0);
  // A null pointer tells SetFileTime to keep that time, so the 0 put in for an absent value above
  // is never written.
  const BOOL ok = SetFileTime(h, creation ? &c : nullptr, lastAccess ? &a : nullptr, lastWrite ? &w : nullptr);
  // Read before CloseHandle, which may overwrite the thread's last error.
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) {
    JyxSetSysError(error, jyx_win32::ErrorFromCode(code));
    return false;
  }
  return Succeed(error);
}

bool JyxListFolder(const char16_t* path, std::vector<SJyxFolderEntry>& out, EJyxSysError* error) {
  out.clear();
  if (!CheckPath(path, error)) return false;
  std::u16string pattern(path);
  // back() needs a non-empty text, which CheckPath has ensured. "C:\Out" becomes "C:\Out\*" and
  // "C:\" becomes "C:\*".
  if (!IsSeparator(pattern.back())) pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(CSysPath(pattern.c_str()).Get(), &found);
  if (h == INVALID_HANDLE_VALUE) return FailWithLastError(error);
  do {
    const char16_t* name = U(found.cFileName);
    // Skips "." and "..". In a do-while loop continue goes to the condition, so the next entry is
    // still fetched.
    if (name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0))) continue;
    const DWORD a = found.dwFileAttributes;
    // Junctions and other reparse points are listed as non-folders, so a caller that descends by
    // this flag does not follow them out of the tree or round in a loop.
    const bool isFolder = (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
    out.push_back(SJyxFolderEntry{std::u16string(name), isFolder});
  } while (FindNextFileW(h, &found));
  const DWORD code = GetLastError();
  FindClose(h);
  // FindNextFileW also returns false on a real error; the partial list is then dropped so that it
  // can't pass for a complete one.
  if (code != ERROR_NO_MORE_FILES) {
    out.clear();
    JyxSetSysError(error, jyx_win32::ErrorFromCode(code));
    return false;
  }
  return Succeed(error);
}
