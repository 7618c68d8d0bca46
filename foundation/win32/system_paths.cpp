// Folders asked from the system, with buffers sized by what it reports.

#include "foundation/win32/system_paths.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <shlobj.h>

#include "foundation/path.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"

namespace {

constexpr DWORD kFirstModulePathChars = 261;
// Longest path Win32 supports (with the \\?\ prefix).
constexpr DWORD kMaxPathChars = 32768;
constexpr DWORD kTempPathChars = 276;

}  // namespace

uint32_t NextPathBufferChars(uint32_t chars) {
  if (chars >= kMaxPathChars) return 0;
  return chars < kMaxPathChars / 2 ? chars * 2 : kMaxPathChars;
}

CString QueryPathIntoBuffer(const std::function<uint32_t(wchar_t* buffer, uint32_t chars)>& query) {
  CString path;
  for (uint32_t chars = kFirstModulePathChars; chars != 0; chars = NextPathBufferChars(chars)) {
    char16_t* buffer = path.GetBuffer(int(chars));
    if (!buffer) return CString();
    const uint32_t n = query(W(buffer), chars);
    if (n > 0 && n < chars) {
      path.ReleaseBuffer(int(n));
      return path;
    }
    path.ReleaseBuffer(0);
    if (n == 0) break;
  }
  return CString();
}

CString GetModuleFilePath() {
  // A result that fills the buffer means the path was cut: a larger one.
  return QueryPathIntoBuffer([](wchar_t* buffer, uint32_t chars) {
    return uint32_t(GetModuleFileNameW(GetProgramInstance(), buffer, chars));
  });
}

CString GetTempFolder() {
  CString path;
  DWORD chars = kTempPathChars;
  for (int attempt = 0; attempt < 2; ++attempt) {
    char16_t* buffer = path.GetBuffer(int(chars));
    if (!buffer) return CString();
    const DWORD n = GetTempPathW(chars, W(buffer));
    if (n > 0 && n < chars) {
      path.ReleaseBuffer(int(n));
      return path;
    }
    path.ReleaseBuffer(0);
    if (n == 0 || n > kMaxPathChars) break;
    chars = n + 16;
  }
  return CString();
}

CString GetDocumentsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PERSONAL, FALSE)) return CString();
  buffer[MAX_PATH] = 0;
  return RemoveBackslash(U(buffer));
}
