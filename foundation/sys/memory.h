#pragma once
// Memory straight from the system, in whole pages, for large blocks that a
// program fills once and keeps (the item index's arena). The pages come
// zeroed. Where the system backs memory with large pages when asked (the
// transparent huge pages of POSIX systems), a block whose size is a
// multiple of kJyxLargePageBytes starts on such a boundary and is backed by
// them: filling it then costs one page fault per large page instead of one
// per small page. Elsewhere (Win32, where large pages need a privilege)
// blocks use the normal pages.

#include <cstddef>

constexpr size_t kJyxLargePageBytes = size_t(2) << 20;

// bytes (more than 0) of zeroed, writable memory, aligned to
// JyxGetPageBlockAlignment(bytes); null when the system refuses. Free it
// with JyxFreePages and the same bytes.
void* JyxAllocatePages(size_t bytes);

// The alignment of a block of bytes from JyxAllocatePages: a power of two of
// at least 4 KiB.
size_t JyxGetPageBlockAlignment(size_t bytes);

// Gives back a block of JyxAllocatePages; bytes is what was asked for. Null
// is ignored.
void JyxFreePages(void* block, size_t bytes);
