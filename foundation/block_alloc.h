#pragma once
// The raw blocks of the containers (arrays, maps, binary buffers) and of the
// text formatter all come from here, so that a test program can watch and
// refuse them as it watches operator new (testkit/alloc). Without a watcher
// these are std::realloc and std::calloc.

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace jyx_detail {

// Called with each block request's byte size before it is served; false
// refuses it (the request then gives null, as when memory runs out).
using BlockWatcher = bool (*)(size_t bytes);

inline std::atomic<BlockWatcher> g_blockWatcher{nullptr};

// Makes watcher (null: none) see every later block request. Test use only.
inline void SetBlockWatcher(BlockWatcher watcher) {
  g_blockWatcher.store(watcher);
}

// std::realloc(block, bytes); null with block untouched when refused.
inline void* ReallocBlock(void* block, size_t bytes) {
  const BlockWatcher watcher = g_blockWatcher.load(std::memory_order_relaxed);
  if (watcher && !watcher(bytes)) return nullptr;
  return std::realloc(block, bytes);
}

// std::calloc(n, size); null when refused.
inline void* CallocBlock(size_t n, size_t size) {
  const BlockWatcher watcher = g_blockWatcher.load(std::memory_order_relaxed);
  if (watcher && !watcher(n * size)) return nullptr;
  return std::calloc(n, size);
}

}  // namespace jyx_detail
