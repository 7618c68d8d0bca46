// The probe and the operator new and delete that report to it.

#include "testkit/alloc/allocation_probe.h"

#include <cstdlib>
#include <new>

#include "foundation/block_alloc.h"

namespace testkit {

namespace {

// Routes the replaced global operators and the block watcher into Admit, which counts a request,
// runs the hook and decides on refusal. The live probe is found through g_probe; while that is
// null everything is admitted, so the operators work before and after a probe's life. t_inHook is
// kept per thread, so a hook's own requests pass uncounted while other threads are still watched.
std::atomic<CAllocationProbe*> g_probe{nullptr};
thread_local bool t_inHook = false;

}  // namespace

CAllocationProbe::CAllocationProbe(size_t limit) : m_limit(limit) {
  g_probe.store(this);
  jyx_detail::SetBlockWatcher([](size_t size) { return Admit(size); });
}

CAllocationProbe::~CAllocationProbe() {
  jyx_detail::SetBlockWatcher(nullptr);
  g_probe.store(nullptr);
}

void CAllocationProbe::RefuseOnlyOnThisThread() {
  // The id is stored before the flag, so a thread that sees the flag set also sees the id.
  m_thread = std::this_thread::get_id();
  m_oneThread.store(true);
}

void CAllocationProbe::RefuseNth(size_t n) {
  // Numbers start at 1, so 0 matches no request. With 5 numbered so far, n = 2 stores 7.
  m_refuseAt.store(n == 0 ? 0 : m_nullable.load() + n);
}

void CAllocationProbe::SetHook(Hook hook, void* context) {
  // Set before the hook, so a thread that picks up the new hook finds its context in place.
  m_hookContext = context;
  m_hook.store(hook);
}

bool CAllocationProbe::Admit(size_t size, bool nullOnRefusal) {
  CAllocationProbe* probe = g_probe.load();
  if (!probe || t_inHook) return true;
  probe->m_count.fetch_add(1);
  const size_t number = nullOnRefusal ? probe->m_nullable.fetch_add(1) + 1 : 0;
  size_t seen = probe->m_largest.load();
  // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
  // has stored one at least as large.
  while (size > seen && !probe->m_largest.compare_exchange_weak(seen, size)) {
  }
  if (Hook hook = probe->m_hook.load()) {
    t_inHook = true;
    hook(probe->m_hookContext, size);
    t_inHook = false;
  }
  if (size <= probe->m_limit && (number == 0 || number != probe->m_refuseAt.load())) return true;
  // Checked after counting and numbering, so another thread's request uses up its number even
  // though it is admitted.
  if (probe->m_oneThread.load() && std::this_thread::get_id() != probe->m_thread) return true;
  probe->m_refused.fetch_add(1);
  return false;
}

}  // namespace testkit

namespace {

void* Allocate(size_t size, bool nullOnRefusal = true) noexcept {
  if (!testkit::CAllocationProbe::Admit(size, nullOnRefusal)) return nullptr;
  // malloc(0) may return null, which callers would take for a failure, so one byte is asked for.
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(size_t size) {
  void* p = Allocate(size, false);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
// Called by the language when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
