#pragma once
// CSheetWaiter: how the wizard's user-interface thread waits for a device
// call (device_calls.h) without freezing the sheet. While it waits, the
// sheet paints and answers the messages other threads send it, and the
// user can cancel the wizard: a click on Cancel, Escape, or a cancel posted
// or sent to the sheet ends the wait at once. Nothing else runs meanwhile:
// the rest of the input is dropped (a click meant for one page must not
// land on the next once the call is over), other posted messages stay
// queued, and the sheet's own window procedure puts off what would move
// to another page (HoldSheetMessageDuringWait), so that no page's
// notification runs inside another.
//
// User-interface thread of the sheet only.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "foundation/bounded_calls.h"

class CSheetWaiter : public IBoundedCallWaiter {
 public:
  // Waits so for the thread that constructs it, with the sheet's Cancel.
  explicit CSheetWaiter(HWND sheet);
  ~CSheetWaiter() override = default;
  CSheetWaiter(const CSheetWaiter&) = delete;
  CSheetWaiter& operator=(const CSheetWaiter&) = delete;

  bool WaitsOnThisThread() override;
  // Polls ended() about every 10 ms between the messages it handles; false
  // at once when the user cancels the wizard, or after limitMs.
  bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) override;

  // Whether the user cancelled the wizard during a wait of this object.
  bool WasCancelled() const { return m_cancelled; }

 private:
  friend bool HoldSheetMessageDuringWait(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);

  // Takes the input and the cancels that came meanwhile, and paints.
  void HandleQueue();

  HWND m_sheet;
  DWORD m_thread;
  bool m_cancelled = false;
};

// Whether a CSheetWaiter waits on the calling thread.
bool IsSheetWaitRunning();

// For the sheet's window procedure, before the sheet handles message:
// while a sheet wait runs on this thread, a message that would cancel the
// wizard (Cancel's command, a press of Cancel, closing the window) ends the
// wait as cancelled, and one that would move to another page or press a
// button (any other button's command, a press, a page change) is posted
// back to the sheet to be handled once the wait is over. True then: the
// sheet must not handle it now. False otherwise.
bool HoldSheetMessageDuringWait(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
