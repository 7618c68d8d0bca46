#pragma once
// CStatusWnd: the status panel (390 x 190) of the frame: the device name,
// the engine's state text, the Sync and Backup buttons, the details link and
// the Configure, Install or error link (the last opens why backups were not
// copied). It rebuilds its texts and buttons from the engine on every
// WM_SYNC_NOTIFY, and is the engine's status target: the backup error text
// and the restore result arrive as its messages.
// User-interface thread only; the object outlives its window.

#include <windows.h>

#include "foundation/win32/wnd.h"
#include "sync/sync_engine.h"
#include "sync/win32/button_wnd.h"
#include "sync/win32/img_wnd.h"
#include "sync/win32/sync_shell.h"
#include "sync/win32/text_wnd.h"

// The panel's messages (WM_SYNC_NOTIFY is the frame's too).
enum : UINT {
  WM_SYNC_ERROR_TEXT = WM_USER + 202,
  WM_SYNC_RESTORE_RESULT = WM_USER + 203,
  WM_TEXT_BACKGROUND = WM_USER + 204,
};

class CStatusWnd : public CJyxWnd, public CSyncEngine::ISyncCallBack {
 public:
  // shell must outlive the panel.
  explicit CStatusWnd(SSyncShell& shell) : m_shell(shell) {}

  CButtonWnd& GetSyncButton() { return m_syncButton; }
  CButtonWnd& GetBackupButton() { return m_backupButton; }
  CTextWnd& GetDeviceName() { return m_deviceName; }
  CTextWnd& GetStateText() { return m_stateText; }
  CTextWnd& GetDetailsLink() { return m_detailsLink; }
  CTextWnd& GetConfigureLink() { return m_configureLink; }
  CTextWnd& GetInstallLink() { return m_installLink; }
  CTextWnd& GetErrorLink() { return m_errorLink; }

  // Rebuilds the texts, links and buttons from the engine.
  void UpdateState();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ISyncCallBack (any thread): only posts to the window.
  void OnStateChanged(int state) override;
  void OnFilesChanged() override {}

 private:
  LRESULT OnCreate();
  void OnDestroy();
  void CreateButtons();
  void CreateTexts();
  void OnCommand(UINT id);
  void OnToggleDetails();
  void OnConfigure();
  void OnShowSyncError();
  // The backup text lParam (freed here) of kind wParam (BACKUP_TEXT_*): an
  // outcome is shown as an error, a notice as information.
  void OnErrorText(WPARAM kind, LPARAM text);
  void OnRestoreResult(WPARAM result);
  void OnTextBackground(HWND text, HDC dc);
  HWND GetFrame() const;

  SSyncShell& m_shell;
  CButtonWnd m_syncButton;
  CButtonWnd m_backupButton;
  CTextWnd m_deviceName;
  CImgWnd m_separator;
  CTextWnd m_stateText;
  CTextWnd m_detailsLink;
  CTextWnd m_configureLink;
  CTextWnd m_installLink;
  CTextWnd m_errorLink;
  CTextWnd m_header;
  CImgWnd m_background;
};
