#pragma once
// The mouse side of a drawn control's click: a press takes the mouse
// capture, a release on the control after a press reports the click to the
// parent, and a press that ends otherwise (capture lost, window disabled)
// reports nothing.

#include <windows.h>

#include "sync/drawn_control_rules.h"

class CCapturedPress {
 public:
  // WM_LBUTTONDOWN: starts a press when onTarget, taking the capture and
  // invalidating window. True when a press started.
  bool OnButtonDown(HWND window, bool onTarget);
  // WM_LBUTTONUP: ends a held press (capture released, window invalidated)
  // and, when it was held and the point is onTarget, reports the click with
  // ReportClick, as the last thing it does (the parent may destroy window).
  void OnButtonUp(HWND window, bool onTarget);
  // WM_CAPTURECHANGED: a held press ends without a click (invalidated).
  void OnCaptureChanged(HWND window);
  // WM_ENABLE with FALSE: a held press ends without a click; the capture is
  // given back when window holds it.
  void OnDisabled(HWND window);

  bool IsPressed() const { return m_tracker.IsPressed(); }

 private:
  CPressTracker m_tracker;
};

// SendMessageW(parent, WM_COMMAND, control id (high word 0), window).
void ReportClick(HWND window);

// The signed client point of a mouse message's lParam.
POINT MousePoint(LPARAM lParam);
// Whether point lies inside window's client rectangle.
bool IsInClient(HWND window, POINT point);
