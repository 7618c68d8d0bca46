#pragma once
// Memory straight from the system, in whole pages, for large blocks that a
// program fills once and keeps (the item index's arena). The pages come
// zeroed. A block whose size is a multiple of kJyxLargePageBytes starts on
// such a boundary and, where the system backs memory with large pages when
// asked, is backed by them: filling it then costs one page fault per large
// page instead of one per small page.

#include <cstddef>

constexpr size_t kJyxLargePageBytes = size_t(2) << 20;

// bytes (more than 0) of zeroed, writable memory, aligned to at least 4 KiB;
// null when the system refuses. Free it with JyxFreePages and the same bytes.
void* JyxAllocatePages(size_t bytes);

// Gives back a block of JyxAllocatePages; bytes is what was asked for. Null
// is ignored.
void JyxFreePages(void* block, size_t bytes);
