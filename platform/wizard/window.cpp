// CWindow calls that take more than one Win32 call.

#include "platform/wizard/window.h"

#include <algorithm>

namespace wizard {

// Holds the window calls that need checks, arithmetic or several steps around the Win32 function.
// They keep no state beyond m_hWnd, and the rectangle getters supply the screen coordinates that
// GetChildRect and CenterWindow work from.
std::wstring CWindow::GetWindowText() const {
  if (!IsWindow()) return std::wstring();
  const int length = ::GetWindowTextLengthW(m_hWnd);
  if (length <= 0) return std::wstring();
  // The length may be an overestimate (DBCS text), never less than the text.
  std::wstring text(size_t(length) + 1, L'\0');
  // The count includes the terminator: a length of 5 needs 6 characters, and the 5 reported as
  // copied become the final size.
  const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
  text.resize(size_t(std::max(copied, 0)));
  return text;
}

RECT CWindow::GetWindowRect() const {
  RECT rect{};
  if (!::GetWindowRect(m_hWnd, &rect)) rect = RECT{};
  return rect;
}

RECT CWindow::GetClientRect() const {
  RECT rect{};
  if (!::GetClientRect(m_hWnd, &rect)) rect = RECT{};
  return rect;
}

RECT CWindow::GetChildRect(int id) const {
  // Mapping both corners in one call lets MapWindowPoints swap left and right for a mirrored
  // window.
  RECT rect = CWindow(GetDlgItem(id)).GetWindowRect();
  ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool CWindow::CenterWindow(HWND center) const {
  if (!IsWindow()) return false;
  if (!center) center = ::GetWindow(m_hWnd, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  HMONITOR handle = ::MonitorFromWindow(center ? center : m_hWnd, MONITOR_DEFAULTTONEAREST);
  if (!::GetMonitorInfoW(handle, &monitor)) return false;
  const RECT area = monitor.rcWork;
  RECT around = area;
  // A hidden or minimised window has no useful place on screen, so the work area is used instead.
  if (center && ::IsWindowVisible(center) && !::IsIconic(center)) around = CWindow(center).GetWindowRect();
  const RECT self = GetWindowRect();
  const LONG width = self.right - self.left;
  const LONG height = self.bottom - self.top;
  // With around spanning 100 to 900 and a width of 300, x is (1000 - 300) / 2 = 350, leaving 200
  // on either side.
  LONG x = (around.left + around.right - width) / 2;
  LONG y = (around.top + around.bottom - height) / 2;
  // The outer max makes the left edge win when the window is wider than the area: for 0 to 1000
  // and width 1200, x becomes -200, then 0.
  x = std::max(area.left, std::min(x, area.right - width));
  y = std::max(area.top, std::min(y, area.bottom - height));
  POINT origin{x, y};
  // A child is positioned in its parent's client coordinates, while x and y are screen coordinates
  // so far.
  if (GetStyle() & WS_CHILD) ::ScreenToClient(GetParent(), &origin);
  return SetWindowPos(nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CWindow::ModifyStyle(DWORD remove, DWORD add, bool frameChanged) const {
  const DWORD style = GetStyle();
  // A bit in both remove and add ends up set, because adding comes last.
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return false;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(changed));
  if (frameChanged)
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

}  // namespace wizard
