#pragma once
// CWindowThreadWaiter: how the user-interface thread waits for a device call
// of its own (the file list's deletes, the dialogs' device folders) without
// freezing its windows. While it waits it draws what needs drawing and
// answers messages sent from other threads, so the windows stay painted and
// are not taken for hung; input and posted messages stay queued until the
// call has ended, so that no command starts in the middle of another.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "sync/device_calls.h"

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
