// Processor count on Win32: the process's affinity mask.

#include <windows.h>

#include "foundation/sys/cpu.h"

uint32_t JyxGetUsableProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  uint32_t count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++count;
  if (count == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = info.dwNumberOfProcessors;
  }
  return count > 0 ? count : 1;
}
