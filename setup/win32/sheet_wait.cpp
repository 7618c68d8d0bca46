// The wizard's wait for a device call.

#include "setup/win32/sheet_wait.h"

// Needs the types of windows.h above it.
#include <prsht.h>

#include <algorithm>

namespace {

constexpr DWORD kPollMs = 10;

// The wait running on this thread (device_calls.h starts none inside
// another).
thread_local CSheetWaiter* t_wait = nullptr;

bool IsCancelRequest(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_COMMAND:
      return LOWORD(wParam) == IDCANCEL;
    case PSM_PRESSBUTTON:
      return wParam == PSBTN_CANCEL;
    case WM_SYSCOMMAND:
      return (wParam & 0xFFF0) == SC_CLOSE;
    case WM_CLOSE:
      return true;
    default:
      return false;
  }
}

// The sheet's messages that press a button, move to a page or start a
// system command (a move or a menu would run a loop of its own).
bool IsSheetCommand(UINT message) {
  return message == WM_COMMAND || message == WM_SYSCOMMAND || message == PSM_PRESSBUTTON ||
         message == PSM_SETCURSEL || message == PSM_SETCURSELID;
}

// Whether input message presses Cancel (a button going down on it, or
// Escape).
bool PressesCancel(const MSG& message, HWND cancel) {
  if (message.message == WM_KEYDOWN) return message.wParam == VK_ESCAPE;
  return message.hwnd == cancel && (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK);
}

// Takes every input from the queue; whether any of it pressed Cancel by
// mouse or keyboard (nothing while Cancel cannot be pressed). Each message
// is looked at as it is taken: a press that came between a look for
// presses and the taking of the rest would be lost.
bool TakeInput(HWND sheet) {
  HWND cancel = GetDlgItem(sheet, IDCANCEL);
  const bool canCancel = cancel && IsWindowEnabled(cancel);
  bool pressed = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
         PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT))
    pressed = pressed || (canCancel && PressesCancel(message, cancel));
  return pressed;
}

class CWaitScope {
 public:
  explicit CWaitScope(CSheetWaiter* wait) { t_wait = wait; }
  ~CWaitScope() { t_wait = nullptr; }
  CWaitScope(const CWaitScope&) = delete;
  CWaitScope& operator=(const CWaitScope&) = delete;
};

}  // namespace

CSheetWaiter::CSheetWaiter(HWND sheet) : m_sheet(sheet), m_thread(GetCurrentThreadId()) {}

bool CSheetWaiter::WaitsOnThisThread() {
  return GetCurrentThreadId() == m_thread;
}

bool CSheetWaiter::WaitFor(const std::function<bool()>& ended, uint32_t limitMs) {
  const CWaitScope scope(this);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (ended()) {
      // What came during the wait goes as before, though the call ended
      // before the queue was looked at again: a click then would land on
      // the page the answer leads to.
      HandleQueue();
      return true;
    }
    HandleQueue();
    if (m_cancelled) return false;
    const ULONGLONG waited = GetTickCount64() - start;
    if (waited >= limitMs) return false;
    const DWORD slice = DWORD(std::min<ULONGLONG>(kPollMs, limitMs - waited));
    // Without MWMO_INPUTAVAILABLE: what stays queued does not wake it again.
    MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_ALLINPUT, 0);
  }
}

void CSheetWaiter::HandleQueue() {
  // The peeks themselves hand over the messages sent from other threads.
  // The input other than a press of Cancel is dropped, also what a tool
  // posts as input.
  if (TakeInput(m_sheet)) m_cancelled = true;
  // A cancel posted to the sheet; its other posted messages wait.
  MSG message;
  for (UINT kind : {UINT(WM_COMMAND), UINT(PSM_PRESSBUTTON), UINT(WM_SYSCOMMAND), UINT(WM_CLOSE)}) {
    if (PeekMessageW(&message, m_sheet, kind, kind, PM_NOREMOVE) && IsCancelRequest(kind, message.wParam)) {
      PeekMessageW(&message, m_sheet, kind, kind, PM_REMOVE);
      m_cancelled = true;
    }
  }
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
}

bool IsSheetWaitRunning() {
  return t_wait != nullptr;
}

bool HoldSheetMessageDuringWait(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  CSheetWaiter* wait = t_wait;
  if (!wait || wait->m_sheet != sheet) return false;
  if (IsCancelRequest(message, wParam)) {
    wait->m_cancelled = true;
    return true;
  }
  if (!IsSheetCommand(message)) return false;
  PostMessageW(sheet, message, wParam, lParam);
  return true;
}
