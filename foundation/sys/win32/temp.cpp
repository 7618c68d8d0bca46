// Temporary folders on Win32.

#include "foundation/sys/temp.h"

#include <atomic>
#include <vector>

#include "foundation/sys/win32/long_path.h"
#include "foundation/sys/win32/win32_util.h"

namespace {

std::atomic<unsigned> g_tempCounter{0};

std::u16string Hex(uint64_t value) {
  std::u16string out;
  // The body runs before the test so that 0 gives "0" and not an empty text; 255 gives "ff".
  do {
    out.insert(out.begin(), char16_t(u"0123456789abcdef"[value & 15]));
    value >>= 4;
  } while (value);
  return out;
}

// Declared ahead because RemoveEntry and RemoveFolderContent call each other, one level of folders
// at a time.
bool RemoveEntry(const std::u16string& path, EJyxSysError* error);

bool RemoveFolderContent(const std::u16string& path, EJyxSysError* error) {
  WIN32_FIND_DATAW found;
  const std::u16string pattern = path + u"\\*";
  HANDLE h = FindFirstFileW(jyx_win32::CSysPath(pattern.c_str()).Get(), &found);
  if (h == INVALID_HANDLE_VALUE) return jyx_win32::FailWithLastError(error);
  std::vector<std::u16string> names;
  do {
    const std::u16string name(U(found.cFileName));
    if (name != u"." && name != u"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  // The names are collected and the search closed before anything is deleted, so the listing is
  // not disturbed and its handle does not hold the folder when RemoveEntry removes it.
  FindClose(h);
  for (const std::u16string& name : names) {
    // Stops at the first failure; entries already deleted stay deleted.
    if (!RemoveEntry(path + u"\\" + name, error)) return false;
  }
  return true;
}

bool RemoveEntry(const std::u16string& path, EJyxSysError* error) {
  // May point into path, so path must stay unchanged while wide is in use.
  const jyx_win32::CSysPath sysPath(path.c_str());
  const wchar_t* wide = sysPath.Get();
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return jyx_win32::FailWithLastError(error);
  // DeleteFileW refuses a read-only file. The result is ignored because the removal below reports
  // its own error.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(wide, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return DeleteFileW(wide) ? true : jyx_win32::FailWithLastError(error);
  }
  // A junction is removed itself; what it points to stays.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !RemoveFolderContent(path, error)) return false;
  return RemoveDirectoryW(wide) ? true : jyx_win32::FailWithLastError(error);
}

}  // namespace

bool JyxCreateTempFolder(std::u16string& path, EJyxSysError* error) {
  path.clear();
  wchar_t base[MAX_PATH + 16];
  const DWORD length = GetTempPathW(MAX_PATH + 16, base);
  // 275 units and the terminator fill the buffer exactly; a larger result is the size needed, not
  // a text.
  if (length == 0 || length > MAX_PATH + 15) return jyx_win32::FailWithLastError(error);
  std::u16string root(U(base), length);
  if (root.back() != u'\\') root += u'\\';
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id fills the high half. The counter changes on each attempt, so a retry, or
    // another thread in the same tick, gets a different stamp.
    const uint64_t stamp = (uint64_t(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^ (++g_tempCounter * 0x9E3779B9u);
    const std::u16string candidate = root + u"qor-" + Hex(stamp);
    if (CreateDirectoryW(W(candidate.c_str()), nullptr)) {
      path = candidate;
      JyxSetSysError(error, EJyxSysError::Ok);
      return true;
    }
    // Only a name already taken is worth another attempt; any other error ends the search.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return jyx_win32::FailWithLastError(error);
  }
  JyxSetSysError(error, EJyxSysError::Exists);
  return false;
}

bool JyxRemoveTree(const char16_t* path, EJyxSysError* error) {
  if (!jyx_win32::CheckPath(path, error)) return false;
  // Works for a single file as well as for a folder.
  if (!RemoveEntry(std::u16string(path), error)) return false;
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}
