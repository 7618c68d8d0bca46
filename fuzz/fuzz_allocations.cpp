/*
 * Carries the largest block size from the malloc hook, which runs on whichever thread allocates,
 * to the watch's destructor, which checks it against the limit. The hooks go in once and stay; a
 * flag turns recording on and off.
 */
#include "fuzz/fuzz_allocations.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>

#include "fuzz/fuzz_parts.h"

namespace fuzz {
namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void OnMalloc(const volatile void*, size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t largest = g_largest.load(std::memory_order_relaxed);
  // A failed exchange reloads largest, so racing sizes 100 and 300 leave 300.
  while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
  }
}

void OnFree(const volatile void*) {}

void InstallHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  Require(installed, "the allocation hooks are installed");
}

}  // namespace

CAllocationWatch::CAllocationWatch(size_t limit, const char* promise) : m_limit(limit), m_promise(promise) {
  InstallHooks();
  g_largest = 0;
  g_watching = true;
}

CAllocationWatch::~CAllocationWatch() {
  g_watching = false;
  Require(g_largest.load() <= m_limit, m_promise);
}

}  // namespace fuzz
