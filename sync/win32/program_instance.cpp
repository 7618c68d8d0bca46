// Process identity checks for the messages between instances.

#include "sync/win32/program_instance.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/scoped_handle.h"
#include "foundation/win32/system_paths.h"

// Lets running instances recognise each other and decides which one goes on. A message between
// them carries the sender's process id, which the receiver turns into the path of that process's
// .exe and compares with its own after both are normalized. Separately, TakeInstanceTurn uses a
// named mutex to wait for an earlier instance to end, or to find that its window has come up.
CString GetProcessImagePath(DWORD processId) {
  const CScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
  // A process that has ended can still be opened while someone holds a handle to it; only a wait
  // that times out shows it is running.
  if (!process || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return CString();
  return QueryPathIntoBuffer([&](wchar_t* buffer, uint32_t chars) -> uint32_t {
    DWORD size = chars;
    if (QueryFullProcessImageNameW(process.Get(), 0, buffer, &size)) return size;
    // Returning chars reports a buffer that was too small, 0 any other failure.
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? chars : 0;
  });
}

CString NormalizeProgramPath(const CString& path) {
  CString input = path;
  // For example, \\?\C:\Apps\a.exe becomes C:\Apps\a.exe.
  if (input.Left(4) == u"\\\\?\\") input = input.Mid(4);
  const CString full = QueryPathIntoBuffer([&](wchar_t* buffer, uint32_t chars) {
    return uint32_t(GetFullPathNameW(W(input), chars, buffer, nullptr));
  });
  if (full.IsEmpty()) return input;
  const CString longPath = QueryPathIntoBuffer(
      [&](wchar_t* buffer, uint32_t chars) { return uint32_t(GetLongPathNameW(W(full), buffer, chars)); });
  return longPath.IsEmpty() ? full : longPath;
}

bool IsAnotherInstanceOfThisProgram(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return false;
  const CString theirs = GetProcessImagePath(processId);
  const CString ours = GetModuleFilePath();
  // Two failed lookups would otherwise compare as equal empty strings.
  if (theirs.IsEmpty() || ours.IsEmpty()) return false;
  return NormalizeProgramPath(theirs).CompareNoCase(NormalizeProgramPath(ours)) == 0;
}

LRESULT SendToOtherInstance(HWND window, UINT message) {
  return SendMessageW(window, message, WPARAM(GetCurrentProcessId()), 0);
}

EInstanceTurn TakeInstanceTurn(const wchar_t* mutexName, DWORD limitMs, bool (*lookForAnother)()) {
  constexpr DWORD kLookEveryMs = 100;
  // Never closed: the process's end gives the mark back.
  const HANDLE mark = CreateMutexW(nullptr, FALSE, mutexName);
  // Without a mutex there is nothing to wait for, so this instance goes on.
  if (!mark) return EInstanceTurn::kOurs;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const DWORD taken = WaitForSingleObject(mark, kLookEveryMs);
    // The mutex belongs to the thread that waited for it, so the caller's thread must last as long
    // as the process. An abandoned mutex is owned just like a free one.
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) return EInstanceTurn::kOurs;
    if (taken != WAIT_TIMEOUT) break;
    // An instance that is starting holds the mark too: once its window is
    // up it is the one to show.
    if (lookForAnother && lookForAnother()) {
      CloseHandle(mark);
      return EInstanceTurn::kAnotherRuns;
    }
    // Tested only after a full wait: a limitMs of 250 gives up after about 300 ms, and 0 still
    // waits once.
    if (GetTickCount64() - start >= limitMs) break;
  }
  CloseHandle(mark);
  return EInstanceTurn::kNoTurn;
}
