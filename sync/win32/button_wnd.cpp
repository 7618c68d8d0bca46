// The drawn push button.

#include "sync/win32/button_wnd.h"

#include "foundation/win32/control_text.h"
#include "foundation/sys/win32/wide.h"
#include "sync/win32/drawn_paint.h"

namespace {

// Paints the button through an off-screen canvas and passes mouse, capture and enable messages to
// m_press, which holds the pressed state. Each paint chooses a face from that state and the
// window's enabled flag, copies the face's bitmap, draws the caption over it and presents the
// result. The bitmaps and the font belong to the button, so a handle is deleted before another
// takes its place.
void Replace(HBITMAP& held, HBITMAP loaded) {
  if (held) DeleteObject(held);
  held = loaded;
}

}  // namespace

CButtonWnd::~CButtonWnd() {
  Replace(m_normalBitmap, nullptr);
  Replace(m_pressedBitmap, nullptr);
  Replace(m_disabledBitmap, nullptr);
  if (m_font) DeleteObject(m_font);
}

bool CButtonWnd::SetBitmaps(UINT normalId, UINT pressedId, UINT disabledId) {
  // Each load is stored before the result is judged, so one failure does not keep the other faces
  // from loading.
  Replace(m_normalBitmap, LoadProgramBitmap(normalId));
  Replace(m_pressedBitmap, LoadProgramBitmap(pressedId));
  Replace(m_disabledBitmap, LoadProgramBitmap(disabledId));
  return m_normalBitmap && m_pressedBitmap && m_disabledBitmap;
}

void CButtonWnd::SetColors(COLORREF normal, COLORREF pressed, COLORREF disabled) {
  m_normalTextColor = normal;
  m_pressedTextColor = pressed;
  m_disabledTextColor = disabled;
}

void CButtonWnd::MakeCaptionFont() {
  if (m_font) DeleteObject(m_font);
  m_font = CreateVerdanaFont(kCaptionFontSize, false);
}

void CButtonWnd::PaintFace(HDC dc, const RECT& client, EButtonFace face) const {
  HBITMAP bitmap = m_normalBitmap;
  COLORREF color = m_normalTextColor;
  if (face == EButtonFace::kPressed) {
    bitmap = m_pressedBitmap;
    color = m_pressedTextColor;
  } else if (face == EButtonFace::kDisabled) {
    bitmap = m_disabledBitmap;
    color = m_disabledTextColor;
  }
  if (!CopyFromBitmap(dc, client, bitmap, 0, 0)) FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  RECT text = client;
  // In a client 120 pixels wide, the caption gets the span from 37 to 120.
  text.left += kCaptionIndent;
  const CString caption = GetWindowTextString(hwnd);
  DrawTextW(dc, W(caption), -1, &text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  // GDI must not delete a font still selected into a device context, so the old one goes back
  // first.
  if (oldFont) SelectObject(dc, oldFont);
}

void CButtonWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  m_paintedFace = ChooseButtonFace(IsWindowEnabled(hwnd) != FALSE, m_press.IsPressed());
  CMemoryCanvas canvas(dc, client);
  if (canvas.IsValid()) {
    PaintFace(canvas.GetDc(), client, m_paintedFace);
    canvas.Present();
  }
  EndPaint(hwnd, &ps);
}

LRESULT CButtonWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased; the paint covers the whole client, and erasing
      // first would only flicker.
      return 1;
    case WM_LBUTTONDOWN:
      m_press.OnButtonDown(hwnd, true);
      return 0;
    case WM_LBUTTONUP:
      // With the mouse captured, a release can arrive from outside the button, hence the test of
      // its point.
      m_press.OnButtonUp(hwnd, IsInClient(hwnd, MousePoint(lParam)));
      return 0;
    case WM_CAPTURECHANGED:
      m_press.OnCaptureChanged(hwnd);
      return 0;
    case WM_ENABLE:
      // The face follows the window's state without the owner's help.
      if (!wParam) m_press.OnDisabled(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
