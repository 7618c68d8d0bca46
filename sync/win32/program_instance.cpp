// Process identity checks for the messages between instances.

#include "sync/win32/program_instance.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/scoped_handle.h"
#include "foundation/win32/system_paths.h"

namespace {

// Runs query(buffer, chars) with a buffer that grows until the answer fits;
// query returns the characters written (below chars) or 0 when too small
// or failed.
template <typename Query>
CString QueryPath(Query query) {
  CString path;
  for (uint32_t chars = 261; chars != 0; chars = NextPathBufferChars(chars)) {
    char16_t* buffer = path.GetBuffer(int(chars));
    if (!buffer) return CString();
    const DWORD n = query(W(buffer), DWORD(chars));
    if (n > 0 && n < chars) {
      path.ReleaseBuffer(int(n));
      return path;
    }
    path.ReleaseBuffer(0);
  }
  return CString();
}

}  // namespace

CString GetProcessImagePath(DWORD processId) {
  const CScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
  if (!process || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return CString();
  return QueryPath([&](wchar_t* buffer, DWORD chars) -> DWORD {
    DWORD size = chars;
    if (!QueryFullProcessImageNameW(process.Get(), 0, buffer, &size)) return 0;
    return size;
  });
}

CString NormalizeProgramPath(const CString& path) {
  CString input = path;
  if (input.Left(4) == u"\\\\?\\") input = input.Mid(4);
  const CString full = QueryPath([&](wchar_t* buffer, DWORD chars) -> DWORD {
    const DWORD n = GetFullPathNameW(W(input), chars, buffer, nullptr);
    return n < chars ? n : 0;
  });
  if (full.IsEmpty()) return input;
  const CString longPath = QueryPath([&](wchar_t* buffer, DWORD chars) -> DWORD {
    const DWORD n = GetLongPathNameW(W(full), buffer, chars);
    return n < chars ? n : 0;
  });
  return longPath.IsEmpty() ? full : longPath;
}

bool IsAnotherInstanceOfThisProgram(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return false;
  const CString theirs = GetProcessImagePath(processId);
  const CString ours = GetModuleFilePath();
  if (theirs.IsEmpty() || ours.IsEmpty()) return false;
  return NormalizeProgramPath(theirs).CompareNoCase(NormalizeProgramPath(ours)) == 0;
}

LRESULT SendToOtherInstance(HWND window, UINT message) {
  return SendMessageW(window, message, WPARAM(GetCurrentProcessId()), 0);
}
