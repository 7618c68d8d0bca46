// The link control.

#include "setup/win32/hyperlink.h"

#include <commctrl.h>

#include "foundation/sys/win32/wide.h"
#include "setup/finish_address.h"
#include "setup/win32/browser.h"
#include "setup/win32/setup_resources.h"

namespace {

// Makes a static control act as a link that is painted, hit-tested and opened here. Attach and
// CreateLink both end in SetUp, whose order counts: font, label, target, then the rectangle
// measured from them and the tooltip showing the target. A click on the label, Enter and Space all
// lead to Navigate, which either notifies the parent or opens the target and marks it visited.
// Painting, clicks and the cursor share m_labelRect, so a new label needs it computed again, as
// SetLabel does.
constexpr wchar_t kBrowserSettingsKey[] = L"Software\\Microsoft\\Internet Explorer\\Settings";

// A colour value of the browser's settings, read into 24 bytes as the
// browser writes it; false when it is missing, longer or no colour.
bool ReadSettingsColor(HKEY key, const wchar_t* name, COLORREF& color) {
  wchar_t text[12] = {};
  DWORD type = 0;
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  SLinkColor parsed;
  // The text may be stored without its NUL, so the length is bounded by the size read: 7
  // characters and a NUL give size 16, a bound of 8, and 7 are taken.
  if (!ParseLinkColor(Utf16(std::wstring(text, wcsnlen(text, size / sizeof(wchar_t)))), parsed)) return false;
  // Written only after every check has passed, so the caller's default colour survives a failure.
  color = RGB(parsed.red, parsed.green, parsed.blue);
  return true;
}

// Statics that show an image or a frame rather than text.
bool HasImageOrFrameStyle(DWORD style) {
  // The type is a number in the low bits, not a set of flags, hence the mask and the ranges 3 to 9
  // and 13 to 15. SS_CENTER (1) and SS_LEFTNOWORDWRAP (12) fall outside and count as text.
  const DWORD type = style & SS_TYPEMASK;
  return (type >= SS_ICON && type <= SS_WHITEFRAME) || (type >= SS_OWNERDRAW && type <= SS_ENHMETAFILE);
}

}  // namespace

CHyperLink::~CHyperLink() {
  // The tooltip may already have gone with the window that owns it, so the handle is tested first.
  if (m_toolTip && ::IsWindow(m_toolTip)) ::DestroyWindow(m_toolTip);
}

bool CHyperLink::Attach(HWND window) {
  if (!SubclassWindow(window)) return false;
  SetUp();
  return true;
}

bool CHyperLink::CreateLink(HWND parent, const RECT& rect, const wchar_t* label, UINT id) {
  if (!Create(L"STATIC", parent, rect, label, WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_NOTIFY, 0, id)) return false;
  SetUp();
  return true;
}

void CHyperLink::SetUp() {
  wchar_t className[16] = {};
  GetClassNameW(m_hWnd, className, 16);
  if (_wcsicmp(className, L"static") == 0) {
    // Without SS_NOTIFY a static lets the mouse through to its parent, and no click would arrive
    // here.
    ModifyStyle(0, SS_NOTIFY);
    m_paintLabel = !HasImageOrFrameStyle(GetStyle());
  }
  m_cursor = LoadCursorW(nullptr, IDC_HAND);
  if (m_paintLabel && m_font.CreateVariant(wizard::CWindow(GetParent()).GetFont(), FW_NORMAL, true))
    SetFont(m_font);  // what reads the control learns the font the label is drawn in
  if (m_label.empty()) m_label = GetWindowText();
  // Has to follow the label's line, or it would copy a label that is still empty.
  if (m_target.empty()) m_target = m_label;
  ComputeLabelRect();
  CreateToolTip();
  if (m_paintLabel) ReadColors();
}

void CHyperLink::ReadColors() {
  HKEY key = nullptr;
  // Without the key the colours the members start with stay in use.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kBrowserSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  ReadSettingsColor(key, L"Anchor Color", m_linkColor);
  ReadSettingsColor(key, L"Anchor Color Visited", m_visitedColor);
  RegCloseKey(key);
}

void CHyperLink::CreateToolTip() {
  m_toolTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
  if (!m_toolTip) return;
  ::SendMessageW(m_toolTip, TTM_ACTIVATE, TRUE, 0);
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // The tool is named by the control's window handle in uId. The tooltip does not watch the mouse
  // by itself; ProcessWindowMessage relays the messages to it.
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = GetParent();
  tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  tool.lpszText = m_target.data();
  ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CHyperLink::SetLabel(const wchar_t* label) {
  m_label = label ? label : L"";
  // Before there is a window the label is only stored; SetUp then keeps it instead of the window's
  // text.
  if (IsWindow()) {
    // The window's text follows, for what reads the control (accessibility).
    SetWindowText(m_label.c_str());
    ComputeLabelRect();
    Invalidate();
  }
}

void CHyperLink::SetTarget(const wchar_t* target) {
  m_target = target ? target : L"";
  if (!m_toolTip) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // Parent and control handle together find the tool, so they must match what CreateToolTip
  // registered.
  tool.hwnd = GetParent();
  tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  tool.lpszText = m_target.data();
  ::SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Serves both measuring and drawing, so that lines break at the same places in both.
UINT CHyperLink::TextFormat() const {
  const DWORD style = GetStyle();
  if ((style & SS_TYPEMASK) == SS_CENTER) return DT_WORDBREAK | DT_CENTER;
  if ((style & SS_TYPEMASK) == SS_RIGHT) return DT_WORDBREAK | DT_RIGHT;
  return DT_WORDBREAK;
}

void CHyperLink::ComputeLabelRect() {
  const RECT client = GetClientRect();
  // The client width is the limit at which the text wraps; the whole client area also remains the
  // label's rectangle when there is no device context.
  m_labelRect = client;
  const std::wstring& text = m_label.empty() ? m_target : m_label;
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, m_font.IsNull() ? GetFont() : m_font.Get());
  DrawTextW(dc, text.c_str(), int(text.size()), &m_labelRect, TextFormat() | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  // DT_CALCRECT keeps the left edge: a centred or right-aligned label moves.
  const LONG width = m_labelRect.right - m_labelRect.left;
  const UINT format = TextFormat();
  LONG left = client.left;
  // In a client area from 0 to 200, a label 80 wide starts at 60 when centred and at 120 when
  // right-aligned.
  if (format & DT_CENTER) left = client.left + (client.right - client.left - width) / 2;
  if (format & DT_RIGHT) left = client.right - width;
  OffsetRect(&m_labelRect, left - m_labelRect.left, 0);
}

void CHyperLink::Paint(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_visited ? m_visitedColor : m_linkColor);
  HGDIOBJ old = SelectObject(dc, m_font.IsNull() ? GetFont() : m_font.Get());
  const std::wstring& text = m_label.empty() ? m_target : m_label;
  RECT rect = m_labelRect;
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, TextFormat());
  if (::GetFocus() == m_hWnd) DrawFocusRect(dc, &m_labelRect);
  SelectObject(dc, old);
}

bool CHyperLink::IsOverLabel(LPARAM point) const {
  // The words are signed: with the mouse captured the pointer can be left of or above the window,
  // and 0xFFFB must read as -5, not 65531.
  const POINT at{short(LOWORD(point)), short(HIWORD(point))};
  return PtInRect(&m_labelRect, at) != FALSE;
}

bool CHyperLink::Navigate() {
  if (m_commandMode) {
    ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
    return true;
  }
  if (m_target.empty() || !OpenUrlOrTell(::GetAncestor(m_hWnd, GA_ROOT), m_target)) return false;
  // Reached only when the browser call succeeded; command mode returns earlier and leaves the
  // visited state alone.
  m_visited = true;
  Invalidate();
  return true;
}

bool CHyperLink::OnMouseMessage(UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (IsOverLabel(lParam)) ::SetCursor(m_cursor);
      return true;
    case WM_LBUTTONDOWN:
      if (!IsOverLabel(lParam)) return false;
      SetFocus();
      ::SetCapture(m_hWnd);
      return true;
    case WM_LBUTTONUP:
      // Only a press that began on the label took the capture, so a release without one is no
      // click.
      if (::GetCapture() != m_hWnd) return false;
      ::ReleaseCapture();
      // Dragging off the label before letting go cancels the click. The capture is given back
      // first, since Navigate can run the parent's code.
      if (IsOverLabel(lParam)) Navigate();
      return true;
    default:
      return false;
  }
}

bool CHyperLink::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    if (m_toolTip) {
      MSG relayed{m_hWnd, message, wParam, lParam, 0, {}};
      ::SendMessageW(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    result = 0;
    return OnMouseMessage(message, wParam, lParam);
  }
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle is part of Paint, so it appears or goes only with a repaint.
      Invalidate();
      result = 0;
      return true;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      if (!m_paintLabel) return false;
      PAINTSTRUCT paint{};
      // A device context in wParam belongs to the sender and is painted on directly; BeginPaint
      // and EndPaint are used as a pair only without one.
      HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(m_hWnd, &paint);
      Paint(dc);
      if (!wParam) EndPaint(m_hWnd, &paint);
      result = 0;
      return true;
    }
    case WM_ERASEBKGND: {
      if (!m_paintLabel) return false;
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The parent picks the background as for any static, and Paint draws the text transparently
      // over it.
      HBRUSH brush = reinterpret_cast<HBRUSH>(
          ::SendMessageW(GetParent(), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(m_hWnd)));
      const RECT client = GetClientRect();
      if (brush) FillRect(dc, &client, brush);
      result = 1;
      return true;
    }
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no position, so the pointer's is fetched and turned into client
      // coordinates, which m_labelRect uses.
      POINT point{};
      GetCursorPos(&point);
      ::ScreenToClient(m_hWnd, &point);
      if (m_target.empty() || !PtInRect(&m_labelRect, point)) return false;
      ::SetCursor(m_cursor);
      result = TRUE;
      return true;
    }
    case WM_GETDLGCODE:
      // Otherwise a dialog would try typed characters as mnemonics of its controls before WM_CHAR
      // could reach the link.
      result = DLGC_WANTCHARS;
      return true;
    case WM_CHAR:
      if (wParam != VK_RETURN && wParam != VK_SPACE) return false;
      Navigate();
      result = 0;
      return true;
    default:
      return false;
  }
}
