// The frame's content window.

#include "sync/win32/sync_view.h"

#include "foundation/sys/win32/instance.h"
#include "sync/win32/main_frame.h"

// Places the frame's two panels and finds the outermost window by climbing GetParent until it
// answers null. WM_CREATE makes both panels with no size, and WM_SIZE then gives them fixed places
// whatever size the message carries.
HWND GetTopLevelWindow(HWND window) {
  HWND top = window;
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) top = parent;
  return top;
}

LRESULT CQorBackupSyncView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  constexpr UINT place = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (message) {
    case WM_CREATE:
      m_statusPanel.Create(nullptr, 0, L"", style | WS_VISIBLE, 0, 0, 0, 0, hwnd, nullptr, GetProgramInstance());
      // Without WS_VISIBLE the file list stays hidden until other code shows it.
      m_filesPanel.Create(nullptr, 0, L"", style, 0, 0, 0, 0, hwnd, nullptr, GetProgramInstance());
      return 0;
    case WM_SIZE:
      if (m_statusPanel.GetHwnd()) {
        SetWindowPos(m_statusPanel.GetHwnd(), nullptr, 0, 0, kFrameClientWidth, kFrameClientHeight, place);
      }
      if (m_filesPanel.GetHwnd()) {
        // The list starts where the status panel ends, so the two do not overlap.
        SetWindowPos(m_filesPanel.GetHwnd(), nullptr, 0, kFrameClientHeight, kFrameClientWidth, kDetailsHeight, place);
      }
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
