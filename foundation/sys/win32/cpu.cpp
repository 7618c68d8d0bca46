// Processor count on Win32: the process's affinity mask; the thread count
// from a snapshot of the system's threads.

#include <windows.h>

#include <tlhelp32.h>

#include "foundation/sys/cpu.h"

// Counts the processors the process may run on and the threads it has. Both give a number even
// when the system call fails: at least 1 processor, but 0 threads.
uint32_t JyxGetUsableProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  uint32_t count = 0;
  // Each step clears the lowest set bit, so mask 1011 takes three rounds.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++count;
  if (count == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = info.dwNumberOfProcessors;
  }
  return count > 0 ? count : 1;
}

uint32_t JyxCountProcessThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  uint32_t count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // The snapshot covers the threads of all processes, so others are filtered out here.
    if (entry.th32OwnerProcessID == self) ++count;
    entry.dwSize = sizeof(entry);
  }
  CloseHandle(snapshot);
  return count;
}
