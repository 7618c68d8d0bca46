#pragma once
// CSplitterWnd: the vertical bar between the tree and the list. A drag with
// the mouse (or the arrow keys) tells the owner how far the bar should move;
// the bar itself moves only when the owner moves it. While dragging, a
// checkered feedback bar follows the mouse.

#include <windows.h>

#include "foundation/win32/wnd.h"

// Sent to the notify window: wParam kSplitterDragStarted (lParam 0),
// kSplitterDragging (lParam: x distance in the low word, y in the high word)
// or kSplitterDragDone (the distance of the move, x in the low word for a
// vertical bar, y in the high word for a horizontal one).
inline constexpr UINT WM_SPLITTER_NOTIFY = 0x8065;
inline constexpr WPARAM kSplitterDragStarted = 1;
inline constexpr WPARAM kSplitterDragging = 2;
inline constexpr WPARAM kSplitterDragDone = 3;
// Child id of the bar.
inline constexpr int kSplitterId = 0x520B;
// Pixels one arrow key moves the bar.
inline constexpr int kSplitterKeyStep = 5;

class CSplitterWnd : public CJyxWnd {
 public:
  // The feedback bar: a hidden child of the splitter's parent.
  class CDragWnd : public CJyxWnd {
   public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };

  CSplitterWnd() = default;
  ~CSplitterWnd() override = default;

  // Creates the bar at (x, 0), 4 pixels wide and height high, in parent.
  // False when it exists or cannot be made.
  bool Create(int x, int height, HWND parent);
  void SetNotify(HWND window, UINT message) {
    notifyWindow = window;
    notifyMessage = message;
  }
  bool IsDragging() const { return dragging; }
  HWND GetDragHwnd() const { return dragWnd.GetHwnd(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Notify(WPARAM code, LPARAM value) const;
  void OnButtonDown(LPARAM lParam);
  void OnMouseMove(LPARAM lParam);
  void EndDrag();
  void OnKeyDown(WPARAM key);
  void Paint();
  void PlaceDragWindow(int dx, int dy) const;

  CDragWnd dragWnd;
  bool horizontal = true;
  HCURSOR cursor = nullptr;
  HWND notifyWindow = nullptr;
  UINT notifyMessage = 0;
  bool dragging = false;
  short dragStartX = 0;
  short dragStartY = 0;
  short dragLastX = 0;
  short dragLastY = 0;
};
