// Page blocks on Win32: committed virtual memory. Allocations start on the
// allocation granularity (64 KiB); large pages need a privilege that a
// desktop program does not hold, so blocks use the normal page size.

#include <windows.h>

#include "foundation/sys/memory.h"

void* JyxAllocatePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

size_t JyxGetPageBlockAlignment(size_t) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwAllocationGranularity;
}

void JyxFreePages(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}
