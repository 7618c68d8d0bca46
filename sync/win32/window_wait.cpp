// The user-interface thread's wait for a device call.

#include "sync/win32/window_wait.h"

#include <algorithm>

namespace {

constexpr DWORD kPollMs = 10;

// The device waits running on this thread (a message handled during one may
// start another).
thread_local int t_waits = 0;

}  // namespace

CDeviceWaitScope::CDeviceWaitScope() {
  ++t_waits;
}

CDeviceWaitScope::~CDeviceWaitScope() {
  --t_waits;
}

bool IsDeviceWaitRunning() {
  return t_waits > 0;
}

bool DeferDuringDeviceWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsDeviceWaitRunning()) return false;
  // A message that cannot be queued again is dropped rather than handled
  // inside the wait.
  PostMessageW(window, message, wParam, lParam);
  return true;
}

bool CWindowThreadWaiter::WaitFor(const std::function<bool()>& ended, uint32_t limitMs) {
  const CDeviceWaitScope scope;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (ended()) return true;
    const ULONGLONG waited = GetTickCount64() - start;
    if (waited >= limitMs) return false;
    const DWORD slice = DWORD(std::min<ULONGLONG>(kPollMs, limitMs - waited));
    // Also for what was in the queue already: a paint pending when the wait
    // began would otherwise wait for the whole call.
    if (MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_PAINT | QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) !=
        WAIT_OBJECT_0)
      continue;
    // The peek itself hands over messages sent from other threads; of the
    // queue only paints are taken.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
  }
}
