// Press, release and capture of the drawn controls.

#include "sync/win32/drawn_press.h"

#include <windowsx.h>

bool CCapturedPress::OnButtonDown(HWND window, bool onTarget) {
  if (!m_tracker.Press(onTarget)) return false;
  // Capture brings the button's release here even when the mouse has left the window.
  SetCapture(window);
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

void CCapturedPress::OnButtonUp(HWND window, bool onTarget) {
  const CPressTracker::SRelease release = m_tracker.Release(onTarget);
  if (release.ended) {
    // The press is over before the capture goes, so WM_CAPTURECHANGED finds
    // nothing left to cancel.
    if (GetCapture() == window) ReleaseCapture();
    InvalidateRect(window, nullptr, FALSE);
  }
  // Comes last because the parent handles the click inside this call and may even destroy the
  // window.
  if (release.clicked) ReportClick(window);
}

void CCapturedPress::OnCaptureChanged(HWND window) {
  if (m_tracker.Cancel()) InvalidateRect(window, nullptr, FALSE);
}

void CCapturedPress::OnDisabled(HWND window) {
  // Cancelled before the capture is released, so the WM_CAPTURECHANGED this causes finds no press.
  if (!m_tracker.Cancel()) return;
  if (GetCapture() == window) ReleaseCapture();
  InvalidateRect(window, nullptr, FALSE);
}

void ReportClick(HWND window) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), reinterpret_cast<LPARAM>(window));
}

POINT MousePoint(LPARAM lParam) {
  // The coordinates are signed: during capture, a point left of the window has a negative x.
  return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

bool IsInClient(HWND window, POINT point) {
  RECT client{};
  GetClientRect(window, &client);
  // The right and bottom edges are outside: at width 100, x = 99 is in and 100 is not.
  return PtInRect(&client, point) != FALSE;
}
