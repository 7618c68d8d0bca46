// The splitter bar and its drag feedback.

#include "viewer/win32/splitter_wnd.h"

#include <windowsx.h>

#include "foundation/sys/win32/instance.h"
#include "foundation/win32/scoped_handle.h"

namespace {

// Runs a splitter bar that reports movement but never moves itself. A mouse drag sends a start, a
// distance for each move and a final distance to notifyWindow, which has to do the moving; an
// arrow key sends only start and end. Meanwhile dragWnd, a patterned sibling window, shows where
// the bar would go. The dragging flag makes sure that each drag ends once, whether by button
// release or by loss of the capture.
CJyxWnd::CClass g_splitterClass;

// Packs a signed distance into 16 bits: -3 becomes 0xFFFD, so the receiver must read each half as
// a short.
WORD Distance16(int value) {
  return WORD(short(value));
}

}  // namespace

bool CSplitterWnd::Create(int x, int height, HWND parent) {
  if (hwnd) return false;
  if (!g_splitterClass.IsRegistered() &&
      !g_splitterClass.Register(L"Splitter_{E959A579-70AE-414F-BB58-F4715FD65206}",
                                static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), false,
                                LoadCursorW(nullptr, IDC_ARROW)))
    return false;
  horizontal = false;
  // A cursor loaded with LR_SHARED belongs to the system and must not be destroyed here.
  cursor = static_cast<HCURSOR>(LoadImageW(nullptr, MAKEINTRESOURCEW(32644), IMAGE_CURSOR, 0, 0, LR_SHARED));
  return CJyxWnd::Create(&g_splitterClass, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                         x, 0, 4, height, parent, reinterpret_cast<HMENU>(INT_PTR(kSplitterId)),
                         GetProgramInstance());
}

void CSplitterWnd::Notify(WPARAM code, LPARAM value) const {
  if (notifyWindow) SendMessageW(notifyWindow, notifyMessage, code, value);
}

void CSplitterWnd::PlaceDragWindow(int dx, int dy) const {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  // The drag window is a child of the same parent, so the screen rectangle is mapped to the
  // parent's client coordinates before it is moved.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  SetWindowPos(dragWnd.GetHwnd(), HWND_TOP, rc.left + dx, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CSplitterWnd::OnButtonDown(LPARAM lParam) {
  dragging = true;
  // The bar is only 4 pixels wide; the capture keeps the moves coming when the mouse leaves it.
  SetCapture(hwnd);
  dragStartX = short(GET_X_LPARAM(lParam));
  dragStartY = short(GET_Y_LPARAM(lParam));
  // The last point starts at the press point: a drag that ends before the
  // first move (the capture taken away) moves the bar by nothing.
  dragLastX = dragStartX;
  dragLastY = dragStartY;
  PlaceDragWindow(0, 0);
  Notify(kSplitterDragStarted, 0);
}

void CSplitterWnd::OnMouseMove(LPARAM lParam) {
  dragLastX = short(GET_X_LPARAM(lParam));
  dragLastY = short(GET_Y_LPARAM(lParam));
  // The distance counts from the press point, not from the previous move: pressed at 2 and now at
  // -30 gives -32. This holds only while the bar itself stays in place during the drag. The other
  // axis is always 0.
  const int dx = horizontal ? 0 : short(dragLastX - dragStartX);
  const int dy = horizontal ? short(dragLastY - dragStartY) : 0;
  PlaceDragWindow(dx, dy);
  Notify(kSplitterDragging, MAKELPARAM(Distance16(dx), Distance16(dy)));
  // The parent repaints its invalid parts at once instead of waiting until the mouse rests.
  UpdateWindow(GetParent(hwnd));
}

void CSplitterWnd::EndDrag() {
  ShowWindow(dragWnd.GetHwnd(), SW_HIDE);
  // Taken before the points are reset. The report goes out last, when the drag window is hidden
  // and the state is cleared, so its receiver can already move the bar.
  const LPARAM distance = horizontal ? MAKELPARAM(0, Distance16(dragLastY - dragStartY))
                                     : MAKELPARAM(Distance16(dragLastX - dragStartX), 0);
  dragStartX = dragStartY = dragLastX = dragLastY = 0;
  Notify(kSplitterDragDone, distance);
}

// An arrow key along the bar's axis acts as a complete drag of one step, without the reports in
// between. Other keys do nothing.
void CSplitterWnd::OnKeyDown(WPARAM key) {
  if (!notifyWindow) return;
  int step = 0;
  if (!horizontal && key == VK_RIGHT) step = kSplitterKeyStep;
  if (!horizontal && key == VK_LEFT) step = -kSplitterKeyStep;
  if (horizontal && key == VK_DOWN) step = kSplitterKeyStep;
  if (horizontal && key == VK_UP) step = -kSplitterKeyStep;
  if (step == 0) return;
  Notify(kSplitterDragStarted, 0);
  Notify(kSplitterDragDone, horizontal ? MAKELPARAM(0, Distance16(step)) : MAKELPARAM(Distance16(step), 0));
}

void CSplitterWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // The colour shows the keyboard focus, which is why both focus messages repaint the bar.
  FillRect(dc, &rc, GetSysColorBrush(GetFocus() == hwnd ? COLOR_BTNTEXT : COLOR_BTNFACE));
  EndPaint(hwnd, &ps);
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (!dragWnd.GetHwnd()) {
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
        // Created without WS_VISIBLE, so it stays hidden until the first PlaceDragWindow shows it.
        dragWnd.Create(nullptr, 0, L"", WS_CHILD, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       GetParent(hwnd), nullptr, GetProgramInstance());
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(wParam);
      return 0;
    case WM_MOUSEMOVE:
      SetCursor(cursor);
      if (dragging) OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      if (dragging) {
        // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case
        // would otherwise end the same drag a second time.
        dragging = false;
        dragLastX = short(GET_X_LPARAM(lParam));
        dragLastY = short(GET_Y_LPARAM(lParam));
        ReleaseCapture();
        EndDrag();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Something else took the capture: the drag ends at the point of the last move.
      if (dragging) {
        dragging = false;
        EndDrag();
      }
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CSplitterWnd::CDragWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CJyxWnd::WindowProc(message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // The two rows have opposite bits, which gives a checkerboard of single pixels when the brush
  // repeats them.
  const WORD pattern[2] = {0xAAAA, 0x5555};
  const CScopedGdiObject<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 1, pattern));
  const CScopedGdiObject<HBRUSH> brush(bitmap ? CreatePatternBrush(bitmap.Get()) : nullptr);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  if (brush) FillRect(dc, &rc, brush.Get());
  EndPaint(hwnd, &ps);
  return 0;
}
