// Process-wide instance handle and user-interface thread id.

#include "foundation/sys/win32/instance.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> g_instance{nullptr};
// 0 means that no thread is recorded yet.
std::atomic<DWORD> g_uiThread{0};

}  // namespace

void SetProgramInstance(HINSTANCE instance) {
  g_instance.store(instance);
  g_uiThread.store(GetCurrentThreadId());
}

HINSTANCE GetProgramInstance() {
  const HINSTANCE instance = g_instance.load();
  return instance ? instance : GetModuleHandleW(nullptr);
}

bool IsUserInterfaceThread() {
  const DWORD self = GetCurrentThreadId();
  DWORD expected = 0;
  // Records the caller only while the value is still 0. Otherwise the exchange puts the recorded
  // id into expected, and the next line compares against that.
  if (g_uiThread.compare_exchange_strong(expected, self)) return true;
  return expected == self;
}
