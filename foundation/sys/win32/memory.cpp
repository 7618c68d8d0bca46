// Page blocks on Win32: committed virtual memory. Allocations start on the
// 64 KiB allocation granularity; large pages need a privilege that a
// desktop program does not hold, so blocks use the normal page size.

#include <windows.h>

#include "foundation/sys/memory.h"

void* JyxAllocatePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void JyxFreePages(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}
