#pragma once
// CQorBackupSyncView: the frame's content window, holding the status panel
// (390 x 190, always shown) and below it the file list (390 x 300, shown
// while the frame's details are on). User-interface thread only.

#include <windows.h>

#include "foundation/win32/wnd.h"
#include "sync/win32/status_wnd.h"
#include "sync/win32/synced_files_view.h"
#include "sync/win32/sync_shell.h"

class CQorBackupSyncView : public CJyxWnd {
 public:
  // shell must outlive the view.
  explicit CQorBackupSyncView(SSyncShell& shell) : m_statusPanel(shell), m_filesPanel(shell) {}

  CStatusWnd& GetStatusPanel() { return m_statusPanel; }
  CSyncedFilesView& GetFilesPanel() { return m_filesPanel; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CStatusWnd m_statusPanel;
  CSyncedFilesView m_filesPanel;
};

// The outermost ancestor of window (the frame), following GetParent.
HWND GetTopLevelWindow(HWND window);
