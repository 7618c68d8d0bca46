// Centring a window on its owner.

#include "foundation/win32/window_placement.h"

void CenterWindow(HWND window) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT reference = work;
  if (HWND owner = GetWindow(window, GW_OWNER)) GetWindowRect(owner, &reference);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  int left = reference.left + (reference.right - reference.left - width) / 2;
  int top = reference.top + (reference.bottom - reference.top - height) / 2;
  // With a work area ending at 1920, an owner from 1700 to 1900 puts a 400-wide window at 1600; it
  // would end at 2000, so left drops by 80 to 1520.
  if (left + width > work.right) left -= left + width - work.right;
  if (top + height > work.bottom) top -= top + height - work.bottom;
  // Comes last, so a window wider than the work area starts at 0 and overhangs on the right.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
