#pragma once
// CWindow: a thin, copyable handle wrapper. It owns nothing: copies name the
// same window, and destroying the object leaves the window alone. Every
// call is the Win32 call of the same name on m_hWnd; on a null or dead
// handle the calls fail as Win32 fails (false, 0, empty text).
//
// CMessageMap: what every window class of the framework answers its
// messages through (dialogs, pages, sheets, subclassed controls).

#include <windows.h>

#include <string>

namespace wizard {

class CMessageMap {
 public:
  virtual ~CMessageMap() = default;
  // Offers one message of window. True when handled, with result set to
  // the message's answer; false lets the window's default handling run.
  virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) = 0;
};

class CWindow {
 public:
  CWindow(HWND window = nullptr) : m_hWnd(window) {}
  operator HWND() const { return m_hWnd; }

  bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam) != FALSE;
  }

  // The whole window text, however long; empty on failure.
  std::wstring GetWindowText() const;
  bool SetWindowText(const wchar_t* text) const { return ::SetWindowTextW(m_hWnd, text) != FALSE; }
  std::wstring GetDlgItemText(int id) const { return CWindow(GetDlgItem(id)).GetWindowText(); }
  bool SetDlgItemText(int id, const wchar_t* text) const { return ::SetDlgItemTextW(m_hWnd, id, text) != FALSE; }

  bool ShowWindow(int command) const { return ::ShowWindow(m_hWnd, command) != FALSE; }
  bool IsWindowVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
  bool EnableWindow(bool enable) const { return ::EnableWindow(m_hWnd, enable ? TRUE : FALSE) != FALSE; }
  bool IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd) != FALSE; }
  bool DestroyWindow() const { return ::DestroyWindow(m_hWnd) != FALSE; }
  bool Invalidate(bool erase = true) const { return ::InvalidateRect(m_hWnd, nullptr, erase) != FALSE; }
  HWND SetFocus() const { return ::SetFocus(m_hWnd); }

  // Rectangles; an empty rectangle when the call fails.
  RECT GetWindowRect() const;
  RECT GetClientRect() const;
  // The rectangle of child control id in this window's client coordinates.
  RECT GetChildRect(int id) const;
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true) const {
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint) != FALSE;
  }
  bool SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) const {
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags) != FALSE;
  }
  // Centres the window over center (its owner when null, the work area of
  // the window's monitor when it has none), kept inside that work area.
  bool CenterWindow(HWND center = nullptr) const;

  DWORD GetStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
  // Removes then adds style bits; true when the style changed. With
  // frameChanged the frame is recomputed (SWP_FRAMECHANGED).
  bool ModifyStyle(DWORD remove, DWORD add, bool frameChanged = false) const;

  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  void SetFont(HFONT font, bool redraw = true) const {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
  }
  // Sets the big (ICON_BIG) or small icon; the previous one comes back.
  HICON SetIcon(HICON icon, bool big) const {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }

  HWND m_hWnd;
};

}  // namespace wizard
