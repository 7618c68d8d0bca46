// The drawn text label and link.

#include "sync/win32/text_wnd.h"

#include "foundation/win32/control_text.h"
#include "foundation/sys/win32/wide.h"
#include "sync/drawn_control_rules.h"
#include "sync/win32/drawn_paint.h"

// Paints a label or link through a memory image and turns mouse messages into cursor changes and
// press tracking. DrawLabelText serves both painting and hit testing, so the area a link reacts to
// is measured with the font it is painted with. WindowProc passes the outcome of HitTest to
// m_press, whose pressed state in turn decides whether DrawLabelText underlines. The object owns
// its two fonts, and no font stays selected in a DC after a call, so they can be deleted here and
// in MakeFonts.
CTextWnd::~CTextWnd() {
  if (m_font) DeleteObject(m_font);
  if (m_underlinedFont) DeleteObject(m_underlinedFont);
}

void CTextWnd::MakeFonts(int size) {
  if (m_font) DeleteObject(m_font);
  if (m_underlinedFont) DeleteObject(m_underlinedFont);
  m_font = CreateVerdanaFont(size, false);
  m_underlinedFont = CreateVerdanaFont(size, true);
}

RECT CTextWnd::DrawLabelText(HDC dc, bool measureOnly) const {
  const bool underlined = DrawsUnderlined(m_isLink, m_press.IsPressed());
  // A null font leaves the DC's own font in use, so the text is still drawn before MakeFonts has
  // been called.
  HFONT font = underlined ? m_underlinedFont : m_font;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_textColor);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  UINT format = DT_NOPREFIX | (m_multiLine ? DT_WORDBREAK : DT_SINGLELINE);
  // DT_CALCRECT makes DrawTextW shrink or extend rc to the text instead of drawing. Wrapped text
  // is measured against the client width that rc holds on entry.
  if (measureOnly) format |= DT_CALCRECT;
  const CString text = GetWindowTextString(hwnd);
  DrawTextW(dc, W(text), -1, &rc, format);
  if (oldFont) SelectObject(dc, oldFont);
  // Only a real paint updates this: HitTest measures on every mouse move and must not change what
  // the last paint recorded.
  if (!measureOnly) m_paintedUnderlined = underlined;
  return rc;
}

bool CTextWnd::HitTest(int x, int y) const {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT text{};
  if (m_isLink) {
    HDC dc = GetDC(hwnd);
    if (!dc) return false;
    text = DrawLabelText(dc, true);
    ReleaseDC(hwnd, dc);
  }
  return HitsLabel(x, y, client.right, client.bottom, text.right, text.bottom, m_isLink);
}

void CTextWnd::UpdateCursor(int x, int y) const {
  if (!IsInClient(hwnd, POINT{x, y})) return;
  SetCursor(m_isLink && HitTest(x, y) ? m_handCursor : m_arrowCursor);
}

bool CTextWnd::OnSetCursor(WPARAM wParam, LPARAM lParam) const {
  // The class cursor would be set on every move before WM_MOUSEMOVE sets
  // the right one: the cursor is chosen here instead, so it does not flicker.
  if (reinterpret_cast<HWND>(wParam) != hwnd || LOWORD(lParam) != HTCLIENT) return false;
  // WM_SETCURSOR carries no coordinates, so the position is asked for and converted from screen to
  // client.
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(hwnd, &point);
  UpdateCursor(point.x, point.y);
  return true;
}

void CTextWnd::PaintBackground(HDC dc, const RECT& client) const {
  if (m_backgroundColor != kNoBackground) {
    HBRUSH brush = CreateSolidBrush(m_backgroundColor);
    if (brush) {
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      return;
    }
  }
  // The memory image starts undefined: without the parent's picture it is
  // at least the window colour.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  // SendMessageW returns only after the parent has painted, so its picture is in the image before
  // Paint draws the text over it.
  if (m_backgroundMessage)
    SendMessageW(GetParent(hwnd), m_backgroundMessage, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(dc));
}

void CTextWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  CMemoryCanvas canvas(dc, client);
  if (canvas.IsValid()) {
    PaintBackground(canvas.GetDc(), client);
    DrawLabelText(canvas.GetDc(), false);
    canvas.Present();
  }
  // Runs even without a valid canvas: BeginPaint and EndPaint must pair.
  EndPaint(hwnd, &ps);
}

LRESULT CTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      m_arrowCursor = LoadCursorW(nullptr, IDC_ARROW);
      m_handCursor = LoadCursorW(nullptr, IDC_HAND);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills the whole client area itself. Erasing
      // here would show as flicker.
      return 1;
    case WM_SETCURSOR:
      if (OnSetCursor(wParam, lParam)) return TRUE;
      return CJyxWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
      const POINT point = MousePoint(lParam);
      UpdateCursor(point.x, point.y);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT point = MousePoint(lParam);
      UpdateCursor(point.x, point.y);
      // HitTest is evaluated before the press begins, so the link is measured in its unpressed
      // look.
      m_press.OnButtonDown(hwnd, HitTest(point.x, point.y));
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT point = MousePoint(lParam);
      UpdateCursor(point.x, point.y);
      m_press.OnButtonUp(hwnd, HitTest(point.x, point.y));
      return 0;
    }
    case WM_CAPTURECHANGED:
      m_press.OnCaptureChanged(hwnd);
      return 0;
    case WM_ENABLE:
      // wParam is zero when the window is being disabled.
      if (!wParam) m_press.OnDisabled(hwnd);
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
