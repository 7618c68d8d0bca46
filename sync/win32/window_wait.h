#pragma once
// CWindowThreadWaiter: how the user-interface thread waits for a device call
// of its own (the file list's deletes, the dialogs' device folders) without
// freezing its windows. While it waits it draws what needs drawing and
// answers messages sent from other threads, so the windows stay painted and
// are not taken for hung; input and posted messages stay queued until the
// call has ended, so that no command starts in the middle of another.
//
// A message sent from another thread during the wait runs at once, so the
// windows put off what could open a menu, a box or a command, or close a
// window (the tray icon's callbacks, commands, closing): DeferDuringDeviceWait
// posts it back to be handled once the wait is over. Code that goes on after
// a wait checks that its window still exists.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "sync/device_calls.h"

// Whether the calling thread is inside CWindowThreadWaiter::WaitFor, or in
// another wait for the device that keeps input for its own window only
// (CDeviceWaitScope).
bool IsDeviceWaitRunning();

// Counts, while it lives, as a device wait of the thread that makes it
// (IsDeviceWaitRunning): for a wait that runs a loop of its own.
class CDeviceWaitScope {
 public:
  CDeviceWaitScope();
  ~CDeviceWaitScope();
  CDeviceWaitScope(const CDeviceWaitScope&) = delete;
  CDeviceWaitScope& operator=(const CDeviceWaitScope&) = delete;
};

// While a device wait runs on the calling thread (window's), posts message
// with its parameters back to window and returns true: the caller returns
// at once without acting, and the message is handled after the wait. False
// otherwise: the caller handles it now. Only for messages whose parameters
// are plain values.
bool DeferDuringDeviceWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CWindowThreadWaiter : public IDeviceCallWaiter {
 public:
  // Waits so for the thread that constructs it.
  CWindowThreadWaiter() : m_thread(GetCurrentThreadId()) {}

  bool WaitsOnThisThread() override { return GetCurrentThreadId() == m_thread; }
  // Polls ended() about every 10 ms between the messages it handles.
  bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) override;

 private:
  DWORD m_thread;
};
