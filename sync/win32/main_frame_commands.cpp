// The main frame's commands, menus and tray icon events.

#include "foundation/sys/localized_string.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/shell_rules.h"
#include "sync/win32/about_dlg.h"
#include "sync/win32/configure_dlg.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/main_frame.h"

// Turns menu choices and tray icon events into actions. A choice in the tray menu is posted back
// to the frame as WM_COMMAND, so it reaches OnCommand the same way as one from the main menu. Work
// for the engine leaves as a message through PostToEngine, while dialogs and questions run here on
// the user-interface thread. Backup and settings need a connected device; this is tested when a
// menu opens and again when the command runs, because the device can go in between.
void CMainFrame::PostToEngine(UINT message) {
  m_shell.settings.PostSyncMessage(message);
}

void CMainFrame::OnInitMenuPopup(HMENU menu) const {
  const bool connected = m_shell.link.IsDeviceConnected();
  const bool backup = IsBackupCommandEnabled(connected, m_shell.engine.GetState());
  // EnableMenuItem does nothing for an id the menu lacks, so the same two calls serve whichever
  // popup is opening.
  EnableMenuItem(menu, ID_BACKUP_NOW, MF_BYCOMMAND | (backup ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, ID_SYNC_SETTINGS, MF_BYCOMMAND | (connected ? MF_ENABLED : MF_GRAYED));
}

void CMainFrame::OnCommand(UINT id) {
  switch (id) {
    case ID_BACKUP_NOW:
      OnBackupNow();
      break;
    case ID_SYNC_NOW:
      PostToEngine(WM_SYNC_START);
      break;
    case ID_SHOW_STATUS:
    case ID_HIDE_STATUS:
      ToggleVisible();
      break;
    case ID_SYNC_SETTINGS:
      OnSyncSettings();
      break;
    case ID_APP_EXIT:
      // Without this flag WM_CLOSE would only toggle the window's visibility.
      m_reallyClose = true;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case ID_APP_ABOUT:
      OnAbout();
      break;
    default:
      break;
  }
}

void CMainFrame::OnTrayNotify(LPARAM lParam) {
  const UINT event = UINT(LOWORD(lParam));
  if (event == WM_LBUTTONDBLCLK) {
    ToggleVisible();
  } else if (event == WM_RBUTTONUP || event == NIN_KEYSELECT) {
    ShowTrayMenu();
  }
}

void CMainFrame::ShowTrayMenu() {
  // A tray menu whose owner is not in the foreground stays open when the user clicks elsewhere;
  // the WM_NULL posted after Track belongs to the same known remedy.
  SetForegroundWindow(hwnd);
  CPopupMenu menu(IDR_TRAY_MENU);
  const HMENU popup = menu.GetPopup();
  if (popup) {
    // Only the entry that fits stays: with the window shown, Show is removed and Hide becomes the
    // default item.
    const UINT removed = m_visible ? ID_SHOW_STATUS : ID_HIDE_STATUS;
    const UINT kept = m_visible ? ID_HIDE_STATUS : ID_SHOW_STATUS;
    RemoveMenu(popup, removed, MF_BYCOMMAND);
    SetMenuDefaultItem(popup, kept, FALSE);
    // Under the test hook no WM_INITMENUPOPUP comes: the items are set here.
    OnInitMenuPopup(popup);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The choice is posted as the menu would send it, so that it is handled
  // after the menu has closed (also under the tests' menu hook).
  const UINT chosen = menu.Track(hwnd, cursor, TPM_LEFTBUTTON | TPM_RETURNCMD);
  PostMessageW(hwnd, WM_NULL, 0, 0);
  // Track gives 0 when the menu was dismissed without a choice.
  if (chosen) PostMessageW(hwnd, WM_COMMAND, chosen, 0);
}

void CMainFrame::OnBackupNow() {
  if (!m_shell.link.IsDeviceConnected()) return;
  // The backup is the one of the device shown now: a phone swapped in while
  // the question is up gets none.
  bool hasDevice = false;
  SJyxGuid device;
  {
    // The id is copied while the lock is held, and the lock is given back before the question,
    // which may stay up for long and would otherwise block the engine.
    CJyxLockGuard guard(m_shell.engine.GetLock());
    const CKnownDevice* current = m_shell.engine.GetCurrentDevice();
    hasDevice = current != nullptr;
    if (current) device = current->DeviceId;
  }
  const int answer = ShowMessageBox(hwnd, LoadLocalizedString(IDS_START_BACKUP_NOW),
                                    LoadLocalizedString(IDS_APP_TITLE), MB_ICONQUESTION | MB_YESNO);
  if (answer != IDYES) return;
  // The start message goes out only after kDone; with any other result the user gets the warning
  // and nothing is posted.
  if (m_shell.engine.RequestBackup(hasDevice, device) != ESyncedItemResult::kDone) {
    ShowMessageBox(hwnd, LoadLocalizedString(IDS_BACKUP_OTHER_DEVICE), LoadLocalizedString(IDS_APP_TITLE),
                   MB_ICONWARNING);
    return;
  }
  PostToEngine(WM_SYNC_BACKUP_NOW);
}

void CMainFrame::OnSyncSettings() {
  if (!m_shell.link.IsDeviceConnected()) return;
  CConfigureDlg dialog(m_shell.settings, m_shell.link);
  if (dialog.Run(hwnd) == IDOK) PostToEngine(WM_SYNC_SETTINGS_CHANGED);
}

void CMainFrame::OnInstallDeviceProgram() {
  CString path;
  // With the folder C:\Program Files this gives C:\Program Files\QORBackup2_device_setup.exe. The
  // cast passes a plain pointer to the variable arguments; the temporary string lives until Format
  // returns.
  path.Format(u"%s\\QORBackup%i_device_setup.exe", static_cast<const char16_t*>(GetDesktopInstallDir()), 2);
  StartProgramOrTell(hwnd, path, CString());
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog;
  dialog.DoModal(IDD_ABOUTBOX, hwnd);
}
