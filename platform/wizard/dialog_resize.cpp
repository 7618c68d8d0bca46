// Dialog resizing by the change of the client size.

#include "platform/wizard/dialog_resize.h"

#include <algorithm>

namespace wizard {

bool CDialogResize::Init(HWND dialog, const std::vector<SResizeItem>& items) {
  if (!IsWindow(dialog)) return false;
  m_dialog = dialog;
  const RECT client = CWindow(dialog).GetClientRect();
  m_initialSize = SIZE{client.right - client.left, client.bottom - client.top};
  // Calling Init again starts afresh: the new sizes and controls replace the earlier ones.
  m_controls.clear();
  for (const SResizeItem& item : items) {
    if (!GetDlgItem(dialog, item.id)) continue;
    m_controls.push_back(SControl{item.id, item.flags, CWindow(dialog).GetChildRect(item.id)});
  }
  return true;
}

void CDialogResize::UpdateLayout(int width, int height) const {
  // Changes are measured from the size at Init and applied to the rectangles of that moment, so
  // repeated calls do not add up. Going from 300 to 340 and back to 300 restores the first layout.
  const int dx = width - m_initialSize.cx;
  const int dy = height - m_initialSize.cy;
  for (const SControl& control : m_controls) {
    HWND window = GetDlgItem(m_dialog, control.id);
    if (!window) continue;
    int x = control.rect.left;
    int y = control.rect.top;
    int w = control.rect.right - control.rect.left;
    int h = control.rect.bottom - control.rect.top;
    if (control.flags & kResizeMoveX) x += dx;
    if (control.flags & kResizeMoveY) y += dy;
    if (control.flags & kResizeSizeX) w = std::max(0, w + dx);
    if (control.flags & kResizeSizeY) h = std::max(0, h + dy);
    SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool CDialogResize::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
  // A minimized dialog reports a client size of 0 x 0, which would squeeze the controls. Before
  // Init m_dialog is null, so no real window matches.
  if (message == WM_SIZE && window == m_dialog && wParam != SIZE_MINIMIZED)
    UpdateLayout(LOWORD(lParam), HIWORD(lParam));
  return false;
}

}  // namespace wizard
