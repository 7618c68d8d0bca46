// Page blocks on POSIX: anonymous mappings; large-page blocks are aligned by
// mapping one large page more and trimming, then marked for transparent
// huge pages (a hint: where the system does not take it, the block still
// works with small pages).

#include "foundation/sys/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

void* MapAnonymous(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void* JyxAllocatePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes % kJyxLargePageBytes != 0) return MapAnonymous(bytes);
  if (bytes > SIZE_MAX - kJyxLargePageBytes) return nullptr;
  auto* mapped = static_cast<unsigned char*>(MapAnonymous(bytes + kJyxLargePageBytes));
  if (!mapped) return nullptr;
  const uintptr_t start = (uintptr_t(mapped) + kJyxLargePageBytes - 1) & ~uintptr_t(kJyxLargePageBytes - 1);
  auto* block = reinterpret_cast<unsigned char*>(start);
  const size_t head = size_t(block - mapped);
  if (head > 0) munmap(mapped, head);
  const size_t tail = kJyxLargePageBytes - head;
  if (tail > 0) munmap(block + bytes, tail);
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

size_t JyxGetPageBlockAlignment(size_t bytes) {
  return bytes > 0 && bytes % kJyxLargePageBytes == 0 ? kJyxLargePageBytes : 4096;
}

void JyxFreePages(void* block, size_t bytes) {
  if (block) munmap(block, bytes);
}
