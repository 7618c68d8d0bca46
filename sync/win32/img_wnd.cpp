// The bitmap window.

#include "sync/win32/img_wnd.h"

#include "sync/win32/drawn_paint.h"

// Shows one owned bitmap stretched over the client area; WM_ERASEBKGND is reported as done because
// Paint covers the whole client rectangle itself, with the window colour when the bitmap cannot be
// drawn.
CImgWnd::~CImgWnd() {
  if (m_bitmap) DeleteObject(m_bitmap);
}

bool CImgWnd::SetBitmap(UINT id) {
  if (m_bitmap) DeleteObject(m_bitmap);
  // Overwrites the deleted handle at once, so a failed load leaves null and not a stale bitmap.
  m_bitmap = LoadProgramBitmap(id);
  return m_bitmap != nullptr;
}

void CImgWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  if (!StretchFromBitmap(dc, client, m_bitmap)) FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  EndPaint(hwnd, &ps);
}

LRESULT CImgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
